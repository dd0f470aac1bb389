// Agency settings in the real window against the demo CRM server: the agency
// record sent back whole, the maps tab, and an API key shown once and revoked.
import assert from 'node:assert/strict';
import { endToEnd } from '../src/harness.ts';
import { request } from '../src/requests.ts';
import { recordExternalOpens } from '../src/opener.ts';

// Before the harness starts the app, so the app inherits the stand-in browser.
const browser = await recordExternalOpens();
const e2e = endToEnd(import.meta.url);

const SAVE = { css: 'button.primary', text: 'Сохранить', exact: true };

async function sent(since: number): Promise<ReturnType<typeof request>[]> {
  const log = await e2e.server.log({ since, path: '/api/v1/settings' });
  return log.filter((e) => e.method !== 'GET').map(request);
}

async function openTab(label: string): Promise<void> {
  await e2e.page.click({ css: '[role="tab"]', text: label, exact: true });
  await e2e.page.find({ css: '[role="tab"].primary', text: label, exact: true });
}

e2e.test('edit the agency requisites and save them with every other field unchanged', async (page) => {
  await e2e.signIn();
  await page.click({ css: 'nav .navlink', text: 'Настройки' });
  await page.find('#agency-name');
  assert.equal(await page.valueOf('#agency-subdomain'), 'velmar');
  await e2e.screenshot('settings-agency');

  let since = await e2e.server.mark();
  await page.type('#agency-legal', 'ООО «Велмар Плюс»');
  await page.choose('#agency-tax', 'ОСН');
  await page.type('#agency-phone', '8 999 123 45 67');
  await page.type('#agency-accent', '#1d4ed8');
  // Another tab and back keeps what was typed.
  await openTab('Карты');
  await openTab('Агентство');
  assert.equal(await page.valueOf('#agency-legal'), 'ООО «Велмар Плюс»');
  await page.click(SAVE);
  await page.waitForText('Реквизиты сохранены', '.success');

  const [put] = await sent(since);
  assert.equal(put?.method, 'PUT');
  assert.equal(put?.status, 204);
  const body = put?.body as Record<string, unknown>;
  // The whole record in the server's order, the fields the screen never shows included.
  assert.deepEqual(Object.keys(body), [
    'id', 'name', 'legalName', 'taxRegime', 'inn', 'ogrn', 'kpp', 'contactEmail', 'contactPhone',
    'subdomain', 'customDomain', 'accentColorOverride', 'logoUrl', 'timezone', 'createdAt',
  ]);
  assert.deepEqual(
    { ...body, createdAt: typeof body.createdAt },
    {
      id: 1,
      name: 'Велмар Недвижимость',
      legalName: 'ООО «Велмар Плюс»',
      taxRegime: 1,
      inn: '7701234567',
      ogrn: '1157746123456',
      kpp: '770101001',
      contactEmail: 'info@velmar.ru',
      contactPhone: '+7 (999) 123-45-67',
      subdomain: 'velmar',
      customDomain: null,
      accentColorOverride: '#1d4ed8',
      logoUrl: null,
      timezone: 'Europe/Moscow',
      createdAt: 'string',
    },
  );

  // A refused save keeps the edits on screen.
  since = await e2e.server.mark();
  await e2e.server.failNext({ method: 'PUT', path: '/api/v1/settings/agency' });
  await page.type('#agency-kpp', '123');
  await page.click(SAVE);
  await page.waitForText('Сбой сервера (тест)', '.error');
  assert.equal(await page.valueOf('#agency-kpp'), '123');
  assert.equal(await page.query('.success'), null);
});

e2e.test('save the maps tab with a masked key', async (page) => {
  await openTab('Карты');
  await page.find('#maps-key');
  assert.equal(await e2e.app.session.execute<string>(`return document.querySelector('#maps-key').type;`), 'password');
  const since = await e2e.server.mark();
  await page.type('#maps-key', 'demo-yandex-key');
  await page.click({ css: 'label.check', text: 'Яндекс.Карты' });
  await page.click(SAVE);
  await page.waitForText('Настройки карт сохранены', '.success');
  // The server masks the key in its log: only its presence is checked.
  assert.deepEqual(await sent(since), [
    { method: 'PUT', url: '/api/v1/settings/maps', body: { key: '***', yandexEnabled: true, openFreeEnabled: true }, status: 204 },
  ]);
  await e2e.screenshot('settings-maps');
});

e2e.test('create an API key, see it once, then revoke it after confirming', async (page) => {
  await openTab('Интеграции и API');
  await page.find({ css: 'table tbody tr', text: 'vk_3f9a1c…' });
  // The DaData link opens in the system browser; the window stays on the screen.
  const opened = (await browser.list()).length;
  await page.click({ css: 'a', text: 'dadata.ru', exact: true });
  await page.waitUntil('the browser to receive the DaData site', async () => (await browser.list()).length > opened);
  assert.deepEqual((await browser.list()).slice(opened), ['https://dadata.ru/']);
  assert.equal(await page.hash(), '#/settings');
  let since = await e2e.server.mark();
  await page.type('input[aria-label="Описание ключа"]', 'Обмен с сайтом');
  await page.clickButton('+ Создать ключ');
  const notice = await page.textOf({ css: '.notice', text: 'Новый ключ (показывается один раз):' });
  const key = notice.replace('Новый ключ (показывается один раз):', '').trim();
  assert.ok(/^vk_[0-9a-f]{40}$/.test(key), 'the whole key is shown');
  assert.equal(await page.valueOf('input[aria-label="Описание ключа"]'), '');
  const row = await page.textOf({ css: 'table tbody tr', text: 'Обмен с сайтом' });
  assert.ok(row.startsWith(`${key.slice(0, 9)}…`), 'the list shows the new key by its prefix');
  const log = await e2e.server.log({ since, path: '/api/v1/settings/api-keys' });
  assert.deepEqual(
    log.map(({ method, body, status }) => ({ method, body, status })),
    [
      { method: 'POST', body: { description: 'Обмен с сайтом' }, status: 201 },
      { method: 'GET', body: null, status: 200 },
    ],
  );

  since = await e2e.server.mark();
  await page.click({ css: 'table tbody tr:first-child button', text: 'Отозвать' });
  assert.equal(await page.waitForDialog(), 'Отозвать ключ?');
  await e2e.app.session.dismissAlert();
  assert.deepEqual(await sent(since), [], 'nothing sent on Cancel');

  await page.click({ css: 'table tbody tr:first-child button', text: 'Отозвать' });
  await page.waitForDialog();
  await e2e.app.session.acceptAlert();
  await page.waitUntil('the new key to show revoked', async () =>
    (await page.textOf('table tbody tr:first-child')).includes('отозван'),
  );
  assert.deepEqual(await sent(since), [{ method: 'DELETE', url: '/api/v1/settings/api-keys/3', body: null, status: 204 }]);
  // Only the key just revoked is on screen when the picture is taken.
  await e2e.screenshot('settings-integrations');

  // Leaving the screen drops the key for good.
  await page.click({ css: 'nav .navlink', text: 'Роли' });
  await page.click({ css: 'nav .navlink', text: 'Настройки' });
  await openTab('Интеграции и API');
  await page.find({ css: 'table tbody tr', text: 'Обмен с сайтом' });
  assert.equal(await page.query('.notice'), null);
});
