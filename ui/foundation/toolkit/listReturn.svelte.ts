import { onDestroy, tick } from 'svelte';
import type { PagedList } from './pagedList.svelte';
import { takeReturn } from './router';
import type { ScreenState } from './screen.svelte';

/** How a list screen hands over what it shows, takes it back, and catches up with the server. */
export interface ListParts<Shown> {
  /** What the screen shows now (filters, rows, members…); kept as a snapshot when it goes. */
  keep: () => Shown;
  /** Puts back what was kept, before the first render. */
  restore: (shown: Shown) => void;
  /** Reloads what is shown without the spinner; gives whether its answer was applied. */
  refresh: () => Promise<boolean>;
}

interface Kept {
  shown: unknown;
  scroll: number;
}

// One entry per list section; a return restores the entry of its section.
const kept = new Map<string, Kept>();

/** The element the screens scroll in (the frame's main area). */
const scroller = (): HTMLElement | null => document.querySelector('main.main');

/**
 * A list screen that, when the user comes back to it (the card's back link,
 * Alt+Left), shows what it was left with and where it was scrolled to, and
 * reloads without the spinner. Anything else (the sidebar, a link) starts it
 * afresh. Create it while the component initialises, after the state it keeps.
 */
export class ListReturn<Shown> {
  /** Whether this mount is a return: the screen then calls `resume` instead of its first load. */
  readonly resumed: boolean;
  readonly #scroll: number;
  readonly #refresh: () => Promise<boolean>;

  constructor(section: string, screen: ScreenState, parts: ListParts<Shown>) {
    const found = takeReturn() ? kept.get(section) : undefined;
    this.resumed = found !== undefined;
    this.#scroll = found?.scroll ?? 0;
    this.#refresh = parts.refresh;
    if (found) {
      parts.restore(found.shown as Shown);
      // The kept rows are shown as they are; the spinner would hide them.
      screen.loading = false;
    }
    const main = scroller();
    let scroll = this.#scroll;
    const onScroll = () => (scroll = main?.scrollTop ?? 0);
    main?.addEventListener('scroll', onScroll, { passive: true });
    onDestroy(() => {
      main?.removeEventListener('scroll', onScroll);
      // Left while loading: the rows shown belong to another page or filter, so a return starts afresh.
      if (screen.loading) kept.delete(section);
      else kept.set(section, { shown: $state.snapshot(parts.keep()), scroll });
    });
  }

  /**
   * On a return (`resumed`): scrolls to where the user was and reloads
   * quietly. Gives whether the reload's answer is shown.
   */
  async resume(): Promise<boolean> {
    if (!this.resumed) return false;
    await tick();
    const main = scroller();
    if (main) main.scrollTop = this.#scroll;
    return this.#refresh();
  }
}

/** What a paged list keeps of its own: the page, the total and the rows shown. */
interface KeptPage<Row, Shown> {
  page: number;
  total: number;
  rows: Row[];
  shown: Shown;
}

/**
 * The return of a paged list: its page, total and rows are kept together with
 * what the screen adds (its filters, members); the quiet reload is the page's.
 */
export function pagedListReturn<Row, Shown = null>(
  section: string,
  screen: ScreenState,
  list: PagedList<Row>,
  parts?: { keep: () => Shown; restore: (shown: Shown) => void },
): ListReturn<KeptPage<Row, Shown>> {
  return new ListReturn<KeptPage<Row, Shown>>(section, screen, {
    keep: () => ({ page: list.page, total: list.total, rows: list.rows, shown: (parts?.keep() ?? null) as Shown }),
    restore: (back) => {
      list.page = back.page;
      list.total = back.total;
      list.rows = back.rows;
      parts?.restore(back.shown);
    },
    refresh: list.refreshQuietly,
  });
}
