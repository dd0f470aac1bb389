/**
 * What the last successful save of a form sent, so that its success line
 * speaks of that alone: text typed while the save ran, or edits made since,
 * were not sent, and the line hides while the inputs hold them. Success lines
 * of other actions (a status, a photo) are left alone.
 */
export class SentBody {
  #sent = $state<{ line: string; text: string; now: () => unknown } | null>(null);

  /** After a successful save: it showed `line` and sent `body`; `now` gives the body the inputs hold at any later time. */
  remember(line: string, body: unknown, now: () => unknown): void {
    this.#sent = { line, text: JSON.stringify(body), now };
  }

  /** `shown` (the screen's success line), unless it is the last save's line and the inputs no longer hold what it sent. */
  lineOf(shown: string): string {
    const sent = this.#sent;
    return sent !== null && shown === sent.line && JSON.stringify(sent.now()) !== sent.text ? '' : shown;
  }
}
