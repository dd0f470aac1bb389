// The user's local choice of desktop notifications ("Уведомления" on the
// profile screen). Kept in the page's storage, never sent to the server; the
// host does the checking and is told the choice.
import { invoke } from './host';

const STORAGE_KEY = 'velmar_notifications';

/** On unless the user switched them off; storage that cannot be read counts as on. */
export function notificationsOn(): boolean {
  try {
    return window.localStorage.getItem(STORAGE_KEY) !== 'off';
  } catch {
    return true;
  }
}

/** Tells the host the stored choice; a host without notifications just refuses. */
export async function applyNotifications(): Promise<void> {
  await invoke('set_notifications', { on: notificationsOn() }).catch(() => undefined);
}

/** Stores the choice and tells the host. */
export async function setNotifications(on: boolean): Promise<void> {
  try {
    window.localStorage.setItem(STORAGE_KEY, on ? 'on' : 'off');
  } catch {
    // The choice holds for this run only.
  }
  await invoke('set_notifications', { on }).catch(() => undefined);
}
