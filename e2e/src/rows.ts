// Table rows as a user reads and uses them: the row that shows a text, its cells
// as shown, and a button inside it. Each look-up finds the row afresh in one
// script, so a list drawn anew after a reload never hands back a stale row.
import assert from 'node:assert/strict';
import type { Page } from './page.ts';
import { WebDriverError, type ElementRef } from './webdriver.ts';

/** The visible row of the table under `table` (CSS) that shows `text`. */
export const rowOf = (table: string, text: string) => ({ css: `${table} tbody tr`, text });

const FIND_ROW = `
  const [css, text] = arguments;
  const norm = (s) => (s || '').replace(/\\s+/g, ' ').trim();
  const row = [...document.querySelectorAll(css + ' tbody tr')].find((tr) => norm(tr.innerText).includes(text));`;

/** The cells of that row, white space collapsed. */
export async function cellsOf(page: Page, table: string, text: string): Promise<string[]> {
  return page.waitForScript<string[]>(
    `the row showing ${text}`,
    `${FIND_ROW}
     return row ? [...row.cells].map((td) => td.innerText.replace(/\\s+/g, ' ').trim()) : null;`,
    [table, text],
  );
}

/** Clicks the button of that row whose label is `button`, scrolled into view as a user would. */
export async function clickInRow(page: Page, table: string, text: string, button: string): Promise<void> {
  for (let attempt = 1; ; attempt++) {
    const target = await page.waitForScript<ElementRef>(
      `${button} in the row showing ${text}`,
      `${FIND_ROW}
       const b = row && [...row.querySelectorAll('button')].find((el) => el.innerText.trim() === arguments[2]);
       if (!b || b.disabled) return null;
       b.scrollIntoView({ block: 'center', inline: 'center' });
       return b;`,
      [table, text, button],
    );
    assert.ok(target);
    try {
      await page.session.click(target);
      return;
    } catch (error) {
      // The list was drawn anew between finding and clicking: find it again.
      const stale = error instanceof WebDriverError && error.code === 'stale element reference';
      if (!stale || attempt === 3) throw error;
    }
  }
}
