// Table rows as a user reads and uses them: the row that shows a text, its cells
// as shown, and a button inside it.
import assert from 'node:assert/strict';
import type { Page } from './page.ts';
import type { ElementRef } from './webdriver.ts';

/** The visible row of the table under `table` (CSS) that shows `text`. */
export const rowOf = (table: string, text: string) => ({ css: `${table} tbody tr`, text });

/** The cells of that row, white space collapsed. */
export async function cellsOf(page: Page, table: string, text: string): Promise<string[]> {
  const row = await page.find(rowOf(table, text));
  return page.session.execute<string[]>(
    `return [...arguments[0].cells].map((td) => td.innerText.replace(/\\s+/g, ' ').trim());`,
    [row],
  );
}

/** Clicks the button of that row whose label is `button`. */
export async function clickInRow(page: Page, table: string, text: string, button: string): Promise<void> {
  const row = await page.find(rowOf(table, text));
  const target = await page.session.execute<ElementRef | null>(
    `return [...arguments[0].querySelectorAll('button')].find((b) => b.innerText.trim() === arguments[1]) || null;`,
    [row, button],
  );
  assert.ok(target, `${button} in the row showing ${text}`);
  await page.session.click(target);
}
