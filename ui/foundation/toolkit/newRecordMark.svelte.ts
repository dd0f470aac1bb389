// Records created away from their list (on a card), by list section, until the list shows next.
const createdElsewhere = new Map<string, number>();

/** A record created on its card: the list of `section` marks it the next time it shows. */
export function noteCreated(section: string, id: number): void {
  createdElsewhere.set(section, id);
}

/**
 * The record a list screen has just created: its row is marked once when the
 * reloaded list shows it; when the filters or the order leave it out, the
 * screen says so with a link to it instead.
 */
export class NewRecordMark {
  /** The row to mark, while it is among the rows shown. */
  shown = $state<number | null>(null);
  /** The created record the rows shown leave out. */
  hidden = $state<number | null>(null);

  /** Noted on a card before this list was shown; placed once, by `placeNoted`. */
  #noted: number | null;

  /** With `section`, the list takes over the record last created on its card. */
  constructor(section?: string) {
    this.#noted = section === undefined ? null : (createdElsewhere.get(section) ?? null);
    if (section !== undefined) createdElsewhere.delete(section);
  }

  /** After the list's first rows from the server: where the record created on its card ended up; once. */
  placeNoted(rows: readonly { id: number }[]): void {
    const id = this.#noted;
    this.#noted = null;
    if (id !== null) this.place(id, rows);
  }

  /** After the list's reload: where the created record ended up. */
  place(id: number | null | undefined, rows: readonly { id: number }[]): void {
    if (typeof id !== 'number') {
      this.clear();
      return;
    }
    const present = rows.some((row) => row.id === id);
    this.shown = present ? id : null;
    this.hidden = present ? null : id;
  }

  clear = (): void => {
    this.shown = null;
    this.hidden = null;
  };
}
