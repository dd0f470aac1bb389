import { invoke, type CallOptions } from './host';
import { loadSignal } from './loadSignal';

type Method = 'GET' | 'POST' | 'PUT' | 'PATCH' | 'DELETE';

function request<T>(method: Method, path: string, body: unknown = null, options?: CallOptions): Promise<T> {
  return invoke<T>('api_request', { method, path, body: body === undefined ? null : body }, options);
}

function signalOfLoad(): CallOptions | undefined {
  const signal = loadSignal();
  return signal ? { signal } : undefined;
}

/** Server requests; `path` begins with "/api/v1/" and carries its query. */
export const api = {
  /** Cancelled with the screen load that sent it, unless `options` say otherwise. */
  get: <T = unknown>(path: string, options?: CallOptions) =>
    request<T>('GET', path, null, options ?? signalOfLoad()),
  post: <T = unknown>(path: string, body?: unknown) => request<T>('POST', path, body),
  put: <T = unknown>(path: string, body?: unknown) => request<T>('PUT', path, body),
  patch: <T = unknown>(path: string, body?: unknown) => request<T>('PATCH', path, body),
  del: <T = unknown>(path: string) => request<T>('DELETE', path),
  /** Sends a local file (a path from the open dialog) as a multipart form field. */
  upload: (path: string, filePath: string, field = 'file', options?: CallOptions) =>
    invoke<unknown>('api_upload', { path, filePath, field }, options),
};
