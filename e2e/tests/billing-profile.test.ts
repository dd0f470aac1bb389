// Billing and the profile in the real window against the demo CRM server: the
// subscription and plans, checkouts that open the payment page in the system
// browser or answer with a message, the profile saved with a phone typed by
// real key presses, and a new photo chosen in the native open dialog.
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { LoggedRequest } from '../src/demo-server.ts';
import { answerFileDialog, OPEN_DIALOG, pressKeys } from '../src/desktop-input.ts';
import { endToEnd } from '../src/harness.ts';
import { changesSince } from '../src/requests.ts';
import { scratchFolder } from '../src/scratch.ts';
import { recordExternalOpens } from '../src/opener.ts';

// Before the harness starts the app, so the app inherits the stand-in browser.
const browser = await recordExternalOpens();
const e2e = endToEnd(import.meta.url);

const changes = (since: number): Promise<LoggedRequest[]> => changesSince(e2e.server, since);

e2e.test('the subscription in trial and the plans in their order', async (page) => {
  await e2e.signIn();
  await e2e.app.session.execute(`location.hash = '#/billing';`);
  await page.waitForText('Текущая подписка');
  const shown = await e2e.app.session.execute<{ plans: string[]; buttons: string[]; badge: string; notice: string }>(
    `return {
       plans: [...document.querySelectorAll('.grid > .card')].map((c) => c.firstElementChild.textContent.trim()),
       buttons: [...document.querySelectorAll('.grid > .card button')].map((b) => b.textContent.trim() + (b.disabled ? ' (disabled)' : '')),
       badge: document.querySelector('.badge').textContent.trim(),
       notice: document.querySelector('.notice').textContent.trim(),
     };`,
  );
  assert.deepEqual(shown.plans, ['Старт', 'Профи', 'Агентство']);
  assert.deepEqual(shown.buttons, ['Перейти', 'Текущий тариф (disabled)', 'Перейти']);
  assert.equal(shown.badge, 'Пробный период');
  assert.match(shown.notice, /^Пробный период до \d{2}\.\d{2}\.\d{4}$/);
  await page.waitForText('4 990 ₽ / мес');
  await e2e.screenshot('billing');
});

e2e.test('"Перейти" on a dearer plan opens the payment page in the browser, on a cheaper one shows the message', async (page) => {
  const since = await e2e.server.mark();
  await page.click({ css: '.grid > .card:nth-child(3) button', text: 'Перейти', exact: true });
  await page.waitForText('Открыта страница оплаты в браузере.', '.success');
  await page.waitUntil('the browser to receive the payment page', async () => (await browser.list()).length === 1);
  const [checkout] = await changes(since);
  assert.ok(checkout);
  assert.equal(checkout.url, '/api/v1/billing/checkout');
  assert.deepEqual(Object.keys(checkout.body as object), ['planCode', 'months', 'returnUrl']);
  // A test build returns to its own demo server's page, never to the production site.
  const returnUrl = `${e2e.env.baseUrl}/billing/return`;
  assert.deepEqual(checkout.body, { planCode: 'agency', months: 1, returnUrl });
  const back = await fetch(returnUrl);
  assert.equal(back.status, 200);
  assert.match(await back.text(), /Оплата завершена/);
  assert.match((await browser.list())[0] ?? '', new RegExp(`^${e2e.env.baseUrl}/pay/\\d+$`));

  await page.click({ css: '.grid > .card:nth-child(1) button', text: 'Перейти', exact: true });
  await page.waitForText('Переход на тариф «Старт» начнётся со следующего расчётного периода.', '.success');
  assert.equal((await browser.list()).length, 1, 'nothing more was opened');
  assert.equal(await page.query('.error'), null);
});

e2e.test('a refused checkout shows the server sentence', async (page) => {
  await e2e.server.subscription({ status: 'Active', trialEndsAt: null });
  await e2e.app.session.execute(`location.hash = '#/dashboard'; setTimeout(() => (location.hash = '#/billing'), 50);`);
  await page.waitForText('Активна', '.badge');
  await e2e.server.failNext({ method: 'POST', path: '/api/v1/billing/checkout', status: 403, body: { detail: 'Недостаточно прав' } });
  await page.click({ css: '.grid > .card:nth-child(1) button', text: 'Перейти', exact: true });
  await page.waitForText('Недостаточно прав', '.error');
  assert.equal(await page.query('.success'), null);
});

e2e.test('the profile saved with a phone typed by real key presses', async (page) => {
  await e2e.app.session.execute(`location.hash = '#/profile';`);
  await page.find('#profile-display-name');
  await page.type('#profile-display-name', 'Ольга С.');
  await page.waitForText('Ольга С.', '.card');
  await page.click('#profile-phone');
  await e2e.app.session.execute(`const f = document.querySelector('#profile-phone'); f.select();`);
  // Typed, erased past the formatting with Backspace, typed again.
  await pressKeys('BackSpace', 'type:89161234567', ...Array(10).fill('BackSpace'), 'type:89991234567');
  await page.waitUntil('the formatted phone', async () => (await page.valueOf('#profile-phone')) === '+7 (999) 123-45-67');
  const since = await e2e.server.mark();
  await page.click({ css: '.topbar button.primary', text: 'Сохранить', exact: true });
  await page.waitForText('Профиль сохранён', '.success');
  const [put] = await changes(since);
  assert.ok(put);
  assert.equal(put.url, '/api/v1/profile');
  assert.equal((put.body as { phone: string }).phone, '+7 (999) 123-45-67');
  assert.equal((put.body as { displayName: string }).displayName, 'Ольга С.');
  await e2e.screenshot('profile');
});

// Last on purpose: nothing is clicked after the open dialog has closed.
e2e.test('a new photo chosen in the native open dialog is uploaded and shown', async (page) => {
  const folder = await scratchFolder('velmar-avatar-');
  const photo = join(folder, 'Я.png');
  await writeFile(
    photo,
    Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64'),
  );
  const since = await e2e.server.mark();
  await page.click({ css: 'button', text: 'Изменить фото', exact: true });
  await answerFileDialog(OPEN_DIALOG, photo);
  await page.waitForText('Фото обновлено', '.success');
  await page.find('img.avatar');
  const [upload] = await changes(since);
  assert.ok(upload);
  assert.equal(upload.url, '/api/v1/profile/avatar');
  assert.deepEqual(upload.body, { multipart: [{ field: 'file', fileName: 'Я.png', contentType: 'image/png', size: 70 }] });
});
