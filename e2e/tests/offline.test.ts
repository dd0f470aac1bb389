// Reading offline in the real window: the objects list and a card seen
// before stay readable, read-only, while the CRM server is out of reach; a
// save is refused at once; a restart while it is down stays signed in with
// the same data; once the server is back the data is fresh again.
import assert from 'node:assert/strict';
import { endToEnd } from '../src/harness.ts';

const e2e = endToEnd(import.meta.url);

const ROW = 'table tbody tr.clickable';
const SAVE = { css: '.topbar button.primary', text: 'Сохранить', exact: true };
const READ_ONLY = 'fieldset.screen-area[data-stored="yes"]';
const OFFLINE_WRITE = 'Нет связи с сервером: изменения не сохранены';

const rowsText = () =>
  e2e.app.session.execute<string>(
    `return [...document.querySelectorAll(arguments[0])].map((tr) => tr.innerText).join('\\n');`,
    [ROW],
  );

e2e.test('kept answers are shown read-only offline, a save is refused, and fresh ones return', async (page) => {
  await e2e.signIn();
  await page.click({ css: 'nav .navlink', text: 'Объекты' });
  await page.find(ROW);
  const listOnline = await rowsText();
  await page.click(`${ROW} td:first-child`);
  const cardHash = await page.waitForHash(/^#\/objects\/\d+$/);
  const title = await page.textOf('.topbar h1');
  await page.find(SAVE);

  await e2e.server.offline(true);
  try {
    // A save on the card opened before the server went away: one sentence, nothing queued.
    await page.click(SAVE);
    await page.waitForText(OFFLINE_WRITE, '.error', 15000);
    await e2e.screenshot('offline-save-refused');

    // The list: its last rows, read-only.
    await page.click({ css: 'nav .navlink', text: 'Объекты' });
    await page.find(READ_ONLY, 15000);
    await page.find(ROW);
    assert.equal(await rowsText(), listOnline);
    await e2e.screenshot('offline-list');

    // The card: its last data, every field and button off.
    await e2e.app.session.execute('location.hash = arguments[0];', [cardHash]);
    await page.find({ css: '.topbar h1', text: title, exact: true }, 15000);
    await page.find(READ_ONLY);
    const enabled = await e2e.app.session.execute<string[]>(
      `return [...document.querySelectorAll('main input, main select, main textarea, main button')]
         .filter((el) => !el.matches(':disabled')).map((el) => el.outerHTML.slice(0, 80));`,
    );
    assert.deepEqual(enabled, [], 'every field and button of the card is off');
    // Photos come from the webview's cache or show a quiet placeholder, never a broken image.
    await page.waitForScript(
      'every photo shown or replaced by its placeholder',
      `return [...document.querySelectorAll('.photo')].every((p) =>
         p.querySelector('.photo-missing') || [...p.querySelectorAll('img')].some((i) => i.complete && i.naturalWidth > 0));`,
      [],
      15000,
    );
    await e2e.screenshot('offline-card');

    // A restart while the server is down: still signed in, the same data.
    await e2e.restart();
    const again = e2e.page;
    await again.find('aside.sidebar', 15000);
    await e2e.app.session.execute('location.hash = arguments[0];', ['#/objects']);
    await again.find(READ_ONLY, 15000);
    await again.find(ROW);
    assert.equal(await rowsText(), listOnline);
    await e2e.screenshot('offline-after-restart');
  } finally {
    await e2e.server.offline(false);
  }

  // Back online: the next load is fresh and the screen editable again.
  page = e2e.page;
  await page.click({ css: 'nav .navlink', text: 'Дашборд' });
  await page.waitForHash('#/dashboard');
  await page.click({ css: 'nav .navlink', text: 'Объекты' });
  await page.find(ROW);
  await page.waitForGone(READ_ONLY, 15000);
  assert.equal(await rowsText(), listOnline);
});
