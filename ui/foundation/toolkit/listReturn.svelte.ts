import { onDestroy, tick } from 'svelte';
import type { PagedList } from './pagedList.svelte';
import { takeReturn } from './router';

/** What a list screen leaves behind for a return to it. */
export interface KeptList<Filters, Row, Extra> {
  filters: Filters;
  page: number;
  total: number;
  rows: Row[];
  extra: Extra;
  scroll: number;
}

// One entry per list section; a return restores the entry of its section.
const kept = new Map<string, KeptList<unknown, unknown, unknown>>();

/** The element the screens scroll in (the frame's main area). */
const scroller = (): HTMLElement | null => document.querySelector('main.main');

/**
 * A list screen that, when the user comes back to it (the card's back link,
 * Alt+Left), shows the filters, page, rows and scroll it was left with, and
 * reloads them without the spinner. Anything else (the sidebar, a link) starts
 * it afresh. Create it while the component initialises.
 */
export class ListReturn<Filters, Row, Extra> {
  /** What the list was left with, when this mount is a return to it. */
  readonly resumed: KeptList<Filters, Row, Extra> | undefined;
  #scroll = 0;

  constructor(section: string, list: PagedList<Row>, state: () => { filters: Filters; extra: Extra }) {
    const back = takeReturn();
    this.resumed = back ? (kept.get(section) as KeptList<Filters, Row, Extra> | undefined) : undefined;
    const main = scroller();
    const onScroll = () => (this.#scroll = main?.scrollTop ?? 0);
    main?.addEventListener('scroll', onScroll, { passive: true });
    onDestroy(() => {
      main?.removeEventListener('scroll', onScroll);
      const { filters, extra } = state();
      kept.set(section, {
        filters: $state.snapshot(filters) as Filters,
        page: list.page,
        total: list.total,
        rows: $state.snapshot(list.rows) as Row[],
        extra,
        scroll: this.#scroll,
      });
    });
  }

  /** Shows the kept rows at once, scrolls to where the user was, and reloads quietly. */
  async resume(list: PagedList<Row>): Promise<void> {
    const resumed = this.resumed;
    if (!resumed) return;
    list.page = resumed.page;
    list.total = resumed.total;
    list.rows = resumed.rows;
    list.showKept();
    await tick();
    const main = scroller();
    if (main) main.scrollTop = resumed.scroll;
    this.#scroll = resumed.scroll;
    await list.refreshQuietly();
  }
}
