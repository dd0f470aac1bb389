/**
 * What the last successful save of a form sent, so that its success line
 * speaks of that alone: text typed while the save ran, or edits made since,
 * were not sent, and the line hides while the inputs hold them.
 */
export class SentBody {
  #sent = $state<{ text: string; now: () => unknown } | null>(null);

  /** After a successful save: `body` went out; `now` gives the body the inputs hold at any later time. */
  remember(body: unknown, now: () => unknown): void {
    this.#sent = { text: JSON.stringify(body), now };
  }

  /** The inputs hold something the last successful save did not send. */
  get unsaved(): boolean {
    return this.#sent !== null && JSON.stringify(this.#sent.now()) !== this.#sent.text;
  }
}
