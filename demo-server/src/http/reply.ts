// What a handler answers: JSON, raw bytes, or nothing (204).
export interface Reply {
  status: number;
  json?: unknown;
  bytes?: Buffer;
  contentType?: string;
  headers?: Record<string, string>;
}

export const ok = (json: unknown): Reply => ({ status: 200, json });
export const created = (json: unknown): Reply => ({ status: 201, json });
export const noContent = (): Reply => ({ status: 204 });
export const bytes = (data: Buffer, contentType: string, headers: Record<string, string> = {}): Reply => ({
  status: 200,
  bytes: data,
  contentType,
  headers,
});

/** Rows of one page plus the count over all pages. */
export function page<T>(rows: T[], pageNo = 1, pageSize = 20): { items: T[]; total: number } {
  const start = (pageNo - 1) * pageSize;
  return { items: rows.slice(start, start + pageSize), total: rows.length };
}
