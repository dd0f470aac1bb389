import { invoke, type CallOptions } from './host';
import { loadSignal } from './loadSignal';
import { OFFLINE_WRITE, isShowingStored, noteReadAnswer } from './offline';

type Method = 'GET' | 'POST' | 'PUT' | 'PATCH' | 'DELETE';

function request<T>(method: Method, path: string, body: unknown = null, options?: CallOptions): Promise<T> {
  return invoke<T>('api_request', { method, path, body: body === undefined ? null : body }, options);
}

function signalOfLoad(): CallOptions | undefined {
  const signal = loadSignal();
  return signal ? { signal } : undefined;
}

async function read<T>(path: string, options?: CallOptions): Promise<T> {
  const answer = await request<T>('GET', path, null, options);
  noteReadAnswer(path);
  return answer;
}

// While kept answers are on show the server is out of reach: a change is
// refused here, never queued, so nothing is sent late or twice.
function change<T>(method: Method, path: string, body?: unknown): Promise<T> {
  if (isShowingStored()) return Promise.reject(new Error(OFFLINE_WRITE));
  return request<T>(method, path, body);
}

/**
 * The options of a GET that belongs to the app, not to the screen shown
 * (the frame's connection probe): leaving the screen does not cancel it.
 */
export const APP_WIDE: CallOptions = Object.freeze({});

/** Server requests; `path` begins with "/api/v1/" and carries its query. */
export const api = {
  /**
   * Cancelled with the screen load that sent it, or else with the screen
   * shown when it was sent, unless `options` say otherwise (`APP_WIDE`).
   */
  get: <T = unknown>(path: string, options?: CallOptions) => read<T>(path, options ?? signalOfLoad()),
  post: <T = unknown>(path: string, body?: unknown) => change<T>('POST', path, body),
  put: <T = unknown>(path: string, body?: unknown) => change<T>('PUT', path, body),
  patch: <T = unknown>(path: string, body?: unknown) => change<T>('PATCH', path, body),
  del: <T = unknown>(path: string) => change<T>('DELETE', path),
  /** Sends a local file (a path from the open dialog) as a multipart form field. */
  upload: (path: string, filePath: string, field = 'file', options?: CallOptions) =>
    isShowingStored()
      ? Promise.reject(new Error(OFFLINE_WRITE))
      : invoke<unknown>('api_upload', { path, filePath, field }, options),
};
