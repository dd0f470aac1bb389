/** Rows a list screen asks for per page. */
export const PAGE_SIZE = 20;

/** One page of a list answer; a missing list is empty and a missing total is 0. */
export interface Page<T> {
  items: T[];
  total: number;
}

export function pageOf<T>(answer: { items?: T[] | null; total?: number | null } | null | undefined): Page<T> {
  return { items: answer?.items ?? [], total: answer?.total ?? 0 };
}

/** At least one page, however few rows. */
export function pageCount(total: number): number {
  return Math.max(1, Math.ceil(total / PAGE_SIZE));
}

/** The query part for one page: "page=2&pageSize=20". */
export function pageQuery(page: number): string {
  return `page=${page}&pageSize=${PAGE_SIZE}`;
}
