// Links into the program ("velmar-crm://leads/5"): the desktop opens them in
// the running window, and a card gives its own for pasting into a message.
import { invoke } from './host';

export const LINK_SCHEME = 'velmar-crm';

/** The link that opens `route` ("leads/5") in the program. */
export function appLink(route: string): string {
  return `${LINK_SCHEME}://${route.replace(/^\/+/, '')}`;
}

/** The link the program was opened with, once; null when there is none or the host cannot tell. */
export async function takeLink(): Promise<string | null> {
  try {
    const link = await invoke<unknown>('take_link');
    return typeof link === 'string' ? link : null;
  } catch {
    return null;
  }
}
