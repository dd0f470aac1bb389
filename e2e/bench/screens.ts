// The screens the benchmarks visit, and what "shown with its data" means in
// the page. The sidebar's routes are read from the page itself
// ([data-route]); the lists below name what the sidebar cannot tell.

/** List screens: a route change to each is timed until its rows are painted. */
export const LIST_ROUTES = [
  'objects',
  'leads',
  'clients',
  'deals',
  'tasks',
  'calls',
  'team',
  'offices',
  'roles',
  'feeds',
];

/** Screens the sidebar does not link to: cards of seeded records. */
export const CARD_ROUTES = ['objects/1', 'leads/1', 'clients/1'];

/**
 * What the screen in the frame shows now (a function body run in the page):
 * "no-frame" (signed out or starting), "loading" (a spinner), "error" (an
 * error line), "rows" (a table with rows) or "shown" (anything else, loaded).
 */
export const SCREEN_STATE = `
  const main = document.querySelector('main');
  if (!main) return 'no-frame';
  if (main.querySelector('.spinner')) return 'loading';
  const error = main.querySelector('.error');
  if (error && error.textContent.trim() !== '') return 'error';
  return main.querySelector('tbody tr') ? 'rows' : 'shown';`;

export type ScreenState = 'no-frame' | 'loading' | 'error' | 'rows' | 'shown';

export interface Visit {
  state: ScreenState | 'timeout';
  /** From the route change to the frame that shows the screen settled. */
  ms: number;
}

/**
 * An expression giving the screen's own first element: the first element of
 * the frame's main area, or of the read-only wrapper the frame keeps there
 * across screens. A new screen has a new one.
 */
export const SCREEN_ELEMENT = `(() => {
  const main = document.querySelector('main');
  const first = main && main.firstElementChild;
  return first && first.matches('fieldset.screen-area') ? first.firstElementChild : first;
})()`;

/**
 * Changes the route and waits, frame by frame, until the new screen (a new
 * first element of the screen, SCREEN_ELEMENT) has settled: the frame in which that is
 * first true is the one that paints it. Arguments: route, time limit, callback.
 */
export const VISIT = `
  const [route, limitMs, done] = arguments;
  const state = () => { ${SCREEN_STATE} };
  const before = ${SCREEN_ELEMENT};
  const t0 = performance.now();
  location.hash = '#/' + route;
  const tick = () => {
    const ms = performance.now() - t0;
    const now = ${SCREEN_ELEMENT};
    const changed = now && now !== before;
    const s = changed ? state() : 'loading';
    if (s !== 'loading' && s !== 'no-frame') return done({ state: s, ms });
    if (ms > limitMs) return done({ state: 'timeout', ms });
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);`;

/** The sidebar's routes, in its order. */
export const SIDEBAR_ROUTES = `return [...document.querySelectorAll('[data-route]')].map((b) => b.dataset.route);`;

/**
 * The first paint and the latest "data shown" mark of the page, in ms since
 * the epoch (the wall clock of the stamp taken at the program's start).
 */
export const PAGE_TIMES = `
  const toEpoch = (t) => Date.now() - performance.now() + t;
  const paint = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');
  const shown = performance.getEntriesByName('velmar:data-shown').at(-1);
  return { paint: paint ? toEpoch(paint.startTime) : null, dataShown: shown ? toEpoch(shown.startTime) : null,
           route: location.hash };`;
