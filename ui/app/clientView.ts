// The client-view flag: stored across restarts and mirrored on the root element,
// where the stylesheet masks every `cost-hidden` element while it is "on".

const STORAGE_KEY = 'velmar_clientview';

/** Off unless the stored value is exactly "on"; off when storage cannot be read. */
export function readClientView(): boolean {
  try {
    return window.localStorage.getItem(STORAGE_KEY) === 'on';
  } catch {
    return false;
  }
}

/** Keeps the flag for the next start; without storage it lasts for this run only. */
export function storeClientView(on: boolean): void {
  try {
    window.localStorage.setItem(STORAGE_KEY, on ? 'on' : 'off');
  } catch {
    // Storage unavailable: the toggle still works until the program closes.
  }
}

export function showClientView(on: boolean): void {
  document.documentElement.setAttribute('data-clientview', on ? 'on' : 'off');
}
