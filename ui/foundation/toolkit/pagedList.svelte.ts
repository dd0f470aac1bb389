import { alongside } from './alongside';
import { api } from './api';
import { pageOf } from './pager';
import type { ScreenState } from './screen.svelte';

const QUIET_ROWS = 'rows';

type PageAnswer<Row> = { items?: Row[] | null; total?: number | null } | null;

/**
 * The rows of a paged list screen: the page shown, the total and the loads
 * that change them, through the screen's `load` (spinner, newest load wins).
 * The screen gives the path of a page, built from its filters.
 */
export class PagedList<Row> {
  page = $state(1);
  total = $state(0);
  // Deep: a row changed in place (a task's status) shows at once.
  rows = $state<Row[]>([]);

  readonly #screen: ScreenState;
  readonly #pathOf: (page: number) => string;

  constructor(screen: ScreenState, pathOf: (page: number) => string) {
    this.#screen = screen;
    this.#pathOf = pathOf;
    // Back from offline: the page shown, with the filters as they are.
    screen.whenReconnected(() => this.refreshQuietly());
  }

  #fetch = () => api.get<PageAnswer<Row>>(this.#pathOf(this.page));

  #apply = (answer: PageAnswer<Row>): void => {
    const found = pageOf(answer);
    this.rows = found.items;
    this.total = found.total;
  };

  /**
   * The current page again, with the filters as they are now. It supersedes
   * every older load and quiet refresh: their answers name other filters.
   */
  load = (): Promise<boolean> => this.#loadWith(this.#fetch);

  /** The current page like `load`, its rows applied once `other` has arrived too (`alongside`). */
  loadAlongside = (other: Promise<unknown>): Promise<boolean> =>
    this.#loadWith(alongside(this.#fetch, other));

  #loadWith(fetch: () => Promise<PageAnswer<Row>>): Promise<boolean> {
    this.#screen.supersede(QUIET_ROWS);
    return this.#screen.load(fetch, this.#apply);
  }

  /** The current page again without the spinner; a failure leaves the rows (the table behind an open modal). */
  refreshQuietly = (): Promise<boolean> => this.#screen.refresh(QUIET_ROWS, this.#fetch, this.#apply, true);

  /** After a filter or search change: the first page. */
  fromFirstPage = (): void => {
    this.page = 1;
    void this.load();
  };

  toPage = (next: number): void => {
    this.page = next;
    void this.load();
  };
}
