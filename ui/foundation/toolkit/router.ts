import { writable, type Readable } from 'svelte/store';
import { confirmed, UNSAVED_QUESTION } from './dialogs';

function routeFromHash(): string {
  return window.location.hash.replace(/^#\/?/, '');
}

// Set while the route changes because the user goes back (the card's back
// link, Alt+Left): the list shown next restores what it was left with.
let returning = false;

/**
 * The route: the location hash after "#" and one optional "/". Follows
 * "hashchange" while anyone listens; the listener goes with the last subscriber.
 * The page's own moves set it at once: "hashchange" comes a task later, and a
 * screen created meanwhile would be created again for the same route.
 */
const route = writable(routeFromHash(), (set) => {
  const update = () => {
    set(routeFromHash());
    // The screen of the new route has been created by now; the return mark goes with it.
    setTimeout(() => (returning = false), 0);
  };
  update();
  window.addEventListener('hashchange', update);
  return () => window.removeEventListener('hashchange', update);
});
export const currentRoute: Readable<string> = { subscribe: route.subscribe };

function go(hash: string): void {
  window.location.hash = hash;
  route.set(routeFromHash());
}

// Screens whose inputs hold edits not yet saved: leaving asks first.
const leaveChecks = new Set<() => boolean>();

/** Registers a check of unsaved edits for as long as the screen is shown; gives the unregistration. */
export function guardLeaving(changed: () => boolean): () => void {
  leaveChecks.add(changed);
  return () => leaveChecks.delete(changed);
}

/** Whether a screen shown holds edits leaving it would drop. */
export function screenEditsUnsaved(): boolean {
  return [...leaveChecks].some((changed) => changed());
}

/** True when nothing unsaved would be lost, or the user agreed to drop it. */
export function mayLeave(): boolean {
  return !screenEditsUnsaved() || confirmed(UNSAVED_QUESTION);
}

/** Whether the screen being created is a return; asking clears it. */
export function takeReturn(): boolean {
  const back = returning;
  returning = false;
  return back;
}

/** Back to a list from its card: the list comes back as it was left. */
export function returnTo(path: string): void {
  const hash = hashOf(path);
  if (window.location.hash === hash || !mayLeave()) return;
  returning = true;
  go(hash);
}

/** The route visited before (Alt+Left); a list there comes back as it was left. */
export function goBack(): void {
  if (!mayLeave()) return;
  returning = true;
  window.history.back();
}

/** Goes to "#/" + path; a leading "/" on the path makes no difference. */
export function navigate(path: string): void {
  returning = false;
  const hash = hashOf(path);
  if (window.location.hash !== hash && mayLeave()) go(hash);
}

const hashOf = (path: string): string => `#/${path.replace(/^\//, '')}`;

/** The route's parts between slashes, empty parts dropped; the query after "?" is no part. */
export function routeSegments(route: string): string[] {
  return routePath(route)
    .split('/')
    .filter((segment) => segment !== '');
}

function routePath(route: string): string {
  const mark = route.indexOf('?');
  return mark < 0 ? route : route.slice(0, mark);
}

/** The route's query ("leads?status=New" gives status=New): the filters a link opens a list with. */
export function routeQuery(route: string): URLSearchParams {
  const mark = route.indexOf('?');
  return new URLSearchParams(mark < 0 ? '' : route.slice(mark + 1));
}

/**
 * A list's filters as the current route's query sets them: only the keys the
 * filters have, each as its text; everything else keeps its empty value.
 */
export function filtersFromRoute<F extends { [K in keyof F]: string }>(empty: F): F {
  const query = routeQuery(routeFromHash());
  const filters = { ...empty };
  for (const key of Object.keys(empty) as (keyof F & string)[]) {
    const value = query.get(key);
    if (value !== null) filters[key] = value as F[typeof key];
  }
  return filters;
}

/** The route of a list opened with these filters; empty filters are left out. */
export function listRoute(section: string, filters: Readonly<Record<string, string | number | null>>): string {
  const query = new URLSearchParams();
  for (const [key, value] of Object.entries(filters)) {
    if (value !== null && value !== '') query.append(key, String(value));
  }
  const text = query.toString();
  return text ? `${section}?${text}` : section;
}
