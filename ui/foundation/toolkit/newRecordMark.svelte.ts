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
