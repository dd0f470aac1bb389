// Where a link into the program leads. Only the program's own routes are
// accepted: a link never reaches a command, a file or another scheme.
import { LINK_SCHEME } from '../foundation';
import { CARDS, SINGLE_SCREENS } from './routes';

export interface LinkTarget {
  route: string;
  /** The sentence for the error line when the link led nowhere; empty otherwise. */
  error: string;
}

const PREFIX = `${LINK_SCHEME}://`;
const SHOWN_CHARS = 80;
// A record id as the server gives them: a positive whole number.
const RECORD_ID = /^[1-9][0-9]{0,14}$/;
const ROUTE_CHARS = /^[a-z0-9/]*$/;

function refused(link: string): LinkTarget {
  const shown = link.length > SHOWN_CHARS ? `${link.slice(0, SHOWN_CHARS)}…` : link;
  return {
    route: 'dashboard',
    error: `Ссылка «${shown}» не ведёт ни на один экран программы, открыт дашборд.`,
  };
}

function isRoute(segments: readonly string[]): boolean {
  const [section, record, ...rest] = segments;
  if (section === undefined) return true;
  if (rest.length > 0) return false;
  if (section === 'dashboard' || SINGLE_SCREENS.has(section)) return record === undefined;
  if (!Object.prototype.hasOwnProperty.call(CARDS, section)) return false;
  return record === undefined || RECORD_ID.test(record) || (section === 'objects' && record === 'new');
}

/** The route a link opens; an unknown or malformed link opens the dashboard with a sentence. */
export function routeFromLink(link: string): LinkTarget {
  if (link.slice(0, PREFIX.length).toLowerCase() !== PREFIX) return refused(link);
  const path = link.slice(PREFIX.length);
  if (!ROUTE_CHARS.test(path)) return refused(link);
  const segments = path.split('/').filter((segment) => segment !== '');
  if (!isRoute(segments)) return refused(link);
  return { route: segments.length === 0 ? 'dashboard' : segments.join('/'), error: '' };
}
