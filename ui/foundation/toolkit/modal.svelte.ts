import { confirmed, UNSAVED_QUESTION } from './dialogs';

// The modals open now: closing the window asks when one holds edits.
const openModals = new Set<{ readonly changed: boolean }>();

/** Whether an open modal holds edits its closing would drop. */
export function modalEditsUnsaved(): boolean {
  return [...openModals].some((modal) => modal.changed);
}

/**
 * One modal of a screen: whether it is open, the form it edits and whether
 * its save runs. Every opening is a lifetime of its own, from `show` to
 * `close`; an answer started in one lifetime never closes, resets, fills or
 * marks busy the modal of another.
 */
export class Modal<Form> {
  open = $state(false);
  busy = $state(false);
  form: Form = $state() as Form;

  #life = 0;
  // The form as the opening showed it, to tell edits from it. Null for a kept
  // draft: closing keeps what was typed, so nothing is lost.
  #opened: string | null = null;

  constructor(form: Form) {
    this.form = form;
  }

  /** Opens the modal with a form: a new lifetime, not busy. */
  show = (form: Form): void => {
    this.#open(form);
    this.#opened = JSON.stringify($state.snapshot(this.form));
  };

  /** Opens the modal as it was left (a draft kept while it was closed): a new lifetime too. */
  reopen = (): void => {
    this.#open(this.form);
    this.#opened = null;
  };

  #open(form: Form): void {
    this.#life += 1;
    this.form = form;
    this.busy = false;
    this.open = true;
    openModals.add(this);
  }

  /**
   * Whether the inputs differ from what the opening showed (or, after a failed
   * save, still hold it). Not while a save of them runs: they are on their way.
   */
  get changed(): boolean {
    return this.open && !this.busy && this.#opened !== null && JSON.stringify($state.snapshot(this.form)) !== this.#opened;
  }

  /** The user closes: edits that closing would drop are dropped only after a yes. */
  close = (): void => {
    if (this.changed && !confirmed(UNSAVED_QUESTION)) return;
    this.#end();
  };

  /** Ends the lifetime; a save still running can no longer touch the modal. */
  #end(): void {
    this.#life += 1;
    this.busy = false;
    this.open = false;
    openModals.delete(this);
  }

  /**
   * Opens the modal with a form that must be read first (the record "Изм."
   * opens). Any opening or closing meanwhile (a second "Изм.", "+ Новый")
   * supersedes it: the late form is dropped. Nothing opens when `read` gives undefined.
   */
  async showRead(read: () => Promise<Form | undefined>): Promise<void> {
    this.#life += 1;
    const life = this.#life;
    const form = await read();
    if (form !== undefined && life === this.#life) this.show(form);
  }

  /**
   * The modal's save, once per intent: nothing while a save of this opening
   * runs. `operation` gets the form as it was when the user pressed the
   * button and gives its answer: false or undefined for a failure (what
   * `screen.act` and `screen.actFor` give). On success the modal closes if it
   * is still the opening that sent. Gives undefined when nothing was sent,
   * else the outcome.
   */
  async save<T>(operation: (sent: Form) => Promise<T | false | undefined>): Promise<SaveOutcome<Form, T> | undefined> {
    if (!this.open || this.busy) return undefined;
    const life = this.#life;
    const sent = $state.snapshot(this.form) as Form;
    this.busy = true;
    let answer: T | false | undefined;
    try {
      answer = await operation(sent);
    } finally {
      if (life === this.#life) this.busy = false;
    }
    const current = life === this.#life;
    if (answer === false || answer === undefined) return { done: false, current, sent };
    if (current) this.#end();
    return { done: true, current, sent, answer };
  }

  /**
   * A draft kept while the modal is closed, after its save succeeded: it is
   * emptied only if it still holds what was sent and nobody is typing in it.
   */
  forgetSent(sent: Form, empty: Form): void {
    if (!this.open && JSON.stringify(this.form) === JSON.stringify(sent)) this.form = empty;
  }
}

/** How a modal's save ended: `current` when the modal was still the opening that sent. */
export type SaveOutcome<Form, T> =
  | { done: true; current: boolean; sent: Form; answer: T }
  | { done: false; current: boolean; sent: Form };

/**
 * Actions on rows (delete, revoke) that may run at the same time on
 * different rows, but once per row: while one runs its button is disabled
 * and a second press sends nothing.
 */
export class Running<Key> {
  #keys = $state<Key[]>([]);

  has(key: Key): boolean {
    return this.#keys.includes(key);
  }

  /** Runs `operation` unless one runs for `key`; undefined when it did not run. */
  async once<T>(key: Key, operation: () => Promise<T>): Promise<T | undefined> {
    if (this.has(key)) return undefined;
    this.#keys = [...this.#keys, key];
    try {
      return await operation();
    } finally {
      this.#keys = this.#keys.filter((k) => k !== key);
    }
  }

  /** `once`, asking `question` first: a second press while it runs asks nothing and sends nothing. */
  confirmedOnce<T>(key: Key, question: string, operation: () => Promise<T>): Promise<T | undefined> {
    return this.once(key, async () => (confirmed(question) ? operation() : undefined));
  }
}
