// What a test does with the page: find what the user sees, click, type, choose,
// and wait for the page to show something. Every wait polls the page itself;
// nothing sleeps for a fixed time.
import { WebDriverError, type ElementRef, type Session } from './webdriver.ts';

export const KEY = {
  enter: '\uE007',
  backspace: '\uE003',
  tab: '\uE004',
} as const;

const POLL_MS = 100;
const DEFAULT_TIMEOUT_MS = 10000;

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** A visible element by CSS, narrowed by its text when `text` is given. */
export interface Target {
  css: string;
  /** Text the element shows (white space collapsed); a part of it unless `exact`. */
  text?: string;
  exact?: boolean;
}

type Where = string | Target;

const asTarget = (where: Where): Target => (typeof where === 'string' ? { css: where } : where);

const describe = (target: Target) =>
  target.text === undefined
    ? target.css
    : `${target.css} showing ${target.exact ? '' : '…'}«${target.text}»${target.exact ? '' : '…'}`;

// Runs in the page: the innermost visible element matching the target, or null.
const FIND_SCRIPT = `
  const [css, text, exact] = arguments;
  const norm = (s) => (s || '').replace(/\\s+/g, ' ').trim();
  const shown = (el) => el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden';
  // The options of a closed select have no boxes of their own: they count when the select shows.
  const visible = (el) => el.tagName === 'OPTION' ? !!el.closest('select') && shown(el.closest('select')) : shown(el);
  const all = [...document.querySelectorAll(css)].filter(visible);
  if (text === null) return all[0] || null;
  const shows = (el) => exact ? norm(el.innerText) === text : norm(el.innerText).includes(text);
  const matches = all.filter(shows);
  return matches.find((el) => !matches.some((other) => other !== el && el.contains(other))) || null;`;

export class Page {
  constructor(readonly session: Session) {}

  /** Polls `probe` until it gives a value other than null, undefined or false. */
  async waitUntil<T>(
    what: string,
    probe: () => Promise<T | null | undefined | false>,
    timeoutMs = DEFAULT_TIMEOUT_MS,
  ): Promise<T> {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const value = await probe();
      if (value !== null && value !== undefined && value !== false) return value;
      if (Date.now() > deadline) {
        throw new Error(`waited ${timeoutMs} ms for ${what}; the page shows ${await this.summary()}`);
      }
      await sleep(POLL_MS);
    }
  }

  /** Runs a script in the page until it returns something other than null or false. */
  waitForScript<T>(what: string, script: string, args: unknown[] = [], timeoutMs?: number): Promise<T> {
    return this.waitUntil(what, () => this.session.execute<T | null | false>(script, args), timeoutMs);
  }

  /** The element now, or null. */
  query(where: Where): Promise<ElementRef | null> {
    const target = asTarget(where);
    return this.session.execute<ElementRef | null>(FIND_SCRIPT, [
      target.css,
      target.text ?? null,
      target.exact ?? false,
    ]);
  }

  /** Waits until the element is shown and gives it. */
  find(where: Where, timeoutMs?: number): Promise<ElementRef> {
    return this.waitUntil(`${describe(asTarget(where))}`, () => this.query(where), timeoutMs);
  }

  /** A button (or link, or option) showing the text. */
  button(text: string, exact = false): Target {
    return { css: 'button, a, [role="option"]', text, exact };
  }

  async click(where: Where): Promise<void> {
    for (let attempt = 1; ; attempt++) {
      const element = await this.find(where);
      try {
        // As a user scrolls to what they click: into the middle, clear of the sticky top bar.
        await this.session.execute(
          `const el = arguments[0];
           (el.tagName === 'OPTION' ? el.closest('select') : el).scrollIntoView({ block: 'center' });`,
          [element],
        );
        await this.session.click(element);
        return;
      } catch (error) {
        // The page drew the element anew between finding and clicking: click the new one.
        const stale = error instanceof WebDriverError && error.code === 'stale element reference';
        if (!stale || attempt === 3) throw error;
      }
    }
  }

  async clickButton(text: string): Promise<void> {
    await this.click(this.button(text, true));
  }

  /**
   * Types into a field as key presses, replacing what it held unless `append`.
   * What it held is selected and removed with Backspace, as a user does, so
   * the page hears the input; WebDriver's own clear changes the value silently.
   */
  async type(where: Where, text: string, options: { append?: boolean } = {}): Promise<void> {
    const field = await this.find(where);
    if (options.append) {
      await this.session.sendKeys(field, text);
      return;
    }
    await this.session.execute('arguments[0].focus(); arguments[0].select();', [field]);
    await this.session.sendKeys(field, KEY.backspace + text);
  }

  /** Chooses an option of a select by its label; WebDriver clicks the option as the user picks it. */
  async choose(select: string, label: string): Promise<void> {
    await this.click({ css: `${select} option`, text: label, exact: true });
    await this.waitForScript(
      `${select} to show «${label}»`,
      `const s = document.querySelector(arguments[0]);
       return !!s && s.selectedOptions[0]?.textContent.trim() === arguments[1];`,
      [select, label],
    );
  }

  async textOf(where: Where): Promise<string> {
    return this.session.text(await this.find(where));
  }

  /** The value of an input, select or text area. */
  async valueOf(css: string): Promise<string> {
    await this.find(css);
    return this.session.execute<string>('return document.querySelector(arguments[0]).value;', [css]);
  }

  async waitForText(text: string, css = 'body', timeoutMs?: number): Promise<ElementRef> {
    return this.find({ css, text }, timeoutMs);
  }

  /** Waits until no visible element matches. */
  /**
   * Waits until nothing matches. The script answers true or false and never
   * the element itself: an element removed while WebDriver wraps it for the
   * answer fails the command as stale, and the wait with it.
   */
  async waitForGone(where: Where, timeoutMs?: number): Promise<void> {
    const target = asTarget(where);
    await this.waitForScript(
      `${describe(target)} to go away`,
      `return (() => { ${FIND_SCRIPT} })() === null;`,
      [target.css, target.text ?? null, target.exact ?? false],
      timeoutMs,
    );
  }

  async hash(): Promise<string> {
    return this.session.execute<string>('return location.hash;');
  }

  async waitForHash(pattern: string | RegExp, timeoutMs?: number): Promise<string> {
    return this.waitUntil(
      `the route ${pattern}`,
      async () => {
        const hash = await this.hash();
        return (typeof pattern === 'string' ? hash === pattern : pattern.test(hash)) && hash;
      },
      timeoutMs,
    );
  }

  /** The text of the open confirmation (or alert), once it is open. */
  waitForDialog(timeoutMs?: number): Promise<string> {
    return this.waitUntil('a confirmation dialog', () => this.session.alertText(), timeoutMs);
  }

  /** What the page shows in brief, for the message of a failed wait. */
  private async summary(): Promise<string> {
    try {
      const shown = await this.session.execute<{ hash: string; heading: string; error: string }>(
        `const text = (css) => (document.querySelector(css)?.innerText || '').trim();
         return { hash: location.hash, heading: text('h1'), error: text('.error') };`,
      );
      return JSON.stringify(shown);
    } catch (error) {
      return `nothing readable (${error instanceof Error ? error.message : String(error)})`;
    }
  }
}
