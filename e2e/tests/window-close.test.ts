// Closing the window with an edit not saved asks first: "no" keeps the window
// and the edit, "yes" closes it.
import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import { pressKeys, visibleWindows } from '../src/desktop-input.ts';
import { endToEnd } from '../src/harness.ts';

const e2e = endToEnd(import.meta.url);
const QUESTION = 'Есть несохранённые изменения. Уйти без сохранения?';

e2e.test('closing the window with an unsaved edit asks; no keeps it, yes closes', async (page) => {
  await e2e.signIn();
  await e2e.app.session.execute('location.hash = arguments[0];', ['#/clients/1']);
  await page.find('#client-notes');
  await page.type('#client-notes', 'Перезвонить в пятницу');

  await pressKeys('ctrl+q');
  assert.equal(await page.waitForDialog(), QUESTION);
  // The host's wait for an answer is over long before the user answers.
  await sleep(3000);
  await e2e.app.session.dismissAlert();
  await sleep(3000);
  assert.ok((await visibleWindows()).length > 0, 'the window stays open');
  assert.equal(await page.valueOf('#client-notes'), 'Перезвонить в пятницу');
  await e2e.screenshot('window-close-kept');

  await pressKeys('ctrl+q');
  assert.equal(await page.waitForDialog(), QUESTION);
  await e2e.app.session.acceptAlert();
  await page.waitUntil('the window to close', async () => (await visibleWindows()).length === 0);
});
