import { readable, type Readable } from 'svelte/store';

function routeFromHash(): string {
  return window.location.hash.replace(/^#\/?/, '');
}

/**
 * The route: the location hash after "#" and one optional "/". Follows
 * "hashchange" while anyone listens; the listener goes with the last subscriber.
 */
export const currentRoute: Readable<string> = readable(routeFromHash(), (set) => {
  const update = () => set(routeFromHash());
  update();
  window.addEventListener('hashchange', update);
  return () => window.removeEventListener('hashchange', update);
});

/** Goes to "#/" + path; a leading "/" on the path makes no difference. */
export function navigate(path: string): void {
  const hash = `#/${path.replace(/^\//, '')}`;
  if (window.location.hash !== hash) window.location.hash = hash;
}

/** The route's parts between slashes, empty parts dropped. */
export function routeSegments(route: string): string[] {
  return route.split('/').filter((segment) => segment !== '');
}
