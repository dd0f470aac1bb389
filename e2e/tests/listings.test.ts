// The objects list and the object card in the real window against the demo CRM
// server: what the user does, what the page shows, and the exact requests the
// server received.
import assert from 'node:assert/strict';
import { readFile, stat, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { LoggedRequest } from '../src/demo-server.ts';
import { answerFileDialog, OPEN_DIALOG, SAVE_DIALOG } from '../src/desktop-input.ts';
import { endToEnd } from '../src/harness.ts';
import { scratchFolder } from '../src/scratch.ts';
import { assertBody, changesSince, request } from '../src/requests.ts';
import { KEY } from '../src/page.ts';

const e2e = endToEnd(import.meta.url);

const PAGER = '.pager span';
const ROW = 'table tbody tr.clickable';
const SAVE = { css: '.topbar button.primary', text: 'Сохранить', exact: true };

// The seed's suggestion chosen below, as the server's address service gives it.
const TVERSKAYA_18 = {
  value: 'г Москва, ул Тверская, д 18',
  fiasId: '488ba3f7-00c5-4548-abd7-8af99c67980f',
  lat: 55.76612,
  lon: 37.60312,
  postalCode: '125009',
  region: 'Москва',
  area: null,
  city: 'Москва',
  settlement: null,
  street: 'ул Тверская',
  house: '18',
  block: null,
  flat: null,
  kladrId: '77000000000000200',
  fiasLevel: '8',
  qcGeo: '0',
};

// The attributes as the card sends them after the metro and "Ипотека" were filled in.
const ATTRIBUTES = {
  livingArea: null,
  kitchenArea: null,
  landArea: null,
  ceilingHeight: null,
  isStudio: false,
  buildYear: null,
  isNewBuilding: false,
  mortgage: true,
  haggle: false,
  renovation: null,
  buildingType: null,
  balcony: null,
  bathroom: null,
  parking: null,
  lotType: null,
  hasLift: false,
  hasRubbishChute: false,
  metroName: 'Пушкинская',
  metroTimeMin: 5,
  rentPeriod: null,
  propertyRights: null,
  requiresDeposit: false,
  depositAmount: null,
  commercialType: null,
};

/** The requests logged since `since`, without the reads unless asked. */
const sent = (since: number, options: { reads?: boolean } = {}): Promise<LoggedRequest[]> =>
  options.reads ? e2e.server.log({ since }) : changesSince(e2e.server, since);

async function listUrls(since: number): Promise<string[]> {
  const log = await e2e.server.log({ since, path: '/api/v1/objects' });
  return log.map((entry) => entry.url);
}

let objectId = 0;

e2e.test('browse, filter, search and page the objects list', async (page) => {
  await e2e.signIn();
  let since = await e2e.server.mark();
  await page.click({ css: 'nav .navlink', text: 'Объекты' });
  await page.find(ROW);
  assert.equal(await page.textOf(PAGER), 'Стр. 1 из 3 · всего 60');
  const first = await e2e.server.log({ since });
  assert.deepEqual(
    first.map((entry) => entry.url).sort(),
    ['/api/v1/objects?page=1&pageSize=20', '/api/v1/team'],
    'the member map and the first page, sent together',
  );
  const rows = await e2e.app.session.execute<string[][]>(
    `return [...document.querySelectorAll(arguments[0])]
       .map((tr) => [...tr.cells].map((td) => td.innerText.replace(/\\s+/g, ' ').trim()));`,
    [ROW],
  );
  assert.equal(rows.length, 20);
  // The seed's newest object, with its manager named from the member map.
  assert.deepEqual(rows[1], [
    '3-комн. квартира, 83,5 м²',
    'Квартира',
    'Продажа',
    '32 230 000 ₽',
    'Активен',
    'Елена Кузнецова',
    'г Москва, ул Тверская, д 12 к 2, кв 235',
  ]);
  // Money stays on one line: "32 230 000 ₽" never breaks before the sign.
  const priceLines = await e2e.app.session.execute<number[]>(
    `return [...document.querySelectorAll(arguments[0])].map((td) => {
       const range = document.createRange();
       range.selectNodeContents(td);
       return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size;
     });`,
    [`${ROW} td.t-num`],
  );
  assert.ok(priceLines.length === 20 && priceLines.every((lines) => lines === 1), `price lines: ${priceLines}`);
  await e2e.screenshot('objects-list');

  since = await e2e.server.mark();
  await page.clickButton('Вперёд →');
  await page.waitForText('Стр. 2 из 3 · всего 60', PAGER);
  await page.clickButton('Вперёд →');
  await page.waitForText('Стр. 3 из 3 · всего 60', PAGER);
  await page.find({ css: '.pager button[disabled]', text: 'Вперёд →' });

  // A filter starts again from page 1.
  await page.choose('.filters select[aria-label="Тип"]', 'Квартира');
  await page.waitForText('Стр. 1 из 2 · всего 28', PAGER);
  await page.choose('.filters select[aria-label="Сделка"]', 'Продажа');
  await page.waitForGone('.pager');
  assert.equal((await e2e.app.session.execute<number>(`return document.querySelectorAll('${ROW}').length;`)), 20);

  // The search runs on Enter only, with the text as typed.
  await page.type('.filters input[placeholder="Поиск…"]', 'Тверская ');
  await page.find(ROW);
  const beforeEnter = await listUrls(since);
  await page.type('.filters input[placeholder="Поиск…"]', KEY.enter, { append: true });
  await page.waitUntil('the search to narrow the list', async () => {
    const titles = await e2e.app.session.execute<string[]>(
      `return [...document.querySelectorAll('${ROW} td:first-child')].map((td) => td.innerText);`,
    );
    return titles.length > 0 && titles.length < 20 && titles;
  });
  await page.choose('.filters select[aria-label="Менеджер"]', 'Елена Кузнецова');
  await page.find(ROW);
  await page.waitForGone({ css: `${ROW} td.muted`, text: 'Алексей Петров' });

  const urls = await listUrls(since);
  assert.deepEqual(urls, [
    '/api/v1/objects?page=2&pageSize=20',
    '/api/v1/objects?page=3&pageSize=20',
    '/api/v1/objects?type=Apartment&page=1&pageSize=20',
    '/api/v1/objects?type=Apartment&deal=Sale&page=1&pageSize=20',
    '/api/v1/objects?type=Apartment&deal=Sale&q=%D0%A2%D0%B2%D0%B5%D1%80%D1%81%D0%BA%D0%B0%D1%8F+&page=1&pageSize=20',
    '/api/v1/objects?type=Apartment&deal=Sale&q=%D0%A2%D0%B2%D0%B5%D1%80%D1%81%D0%BA%D0%B0%D1%8F+&manager=3&page=1&pageSize=20',
  ]);
  assert.equal(beforeEnter.length, 4, 'typing alone sent nothing');
});

e2e.test('create an apartment for sale with a suggested address and land on its card', async (page) => {
  await page.clickButton('+ Создать объект');
  await page.waitForHash('#/objects/new');
  await page.find({ css: '.topbar h1', text: 'Новый объект', exact: true });
  await page.waitForText('Фото и публикации станут доступны после создания объекта.');
  // Kind and deal start as an apartment for sale; the last location fills region and city.
  assert.equal(await page.valueOf('#object-kind'), 'Apartment');
  assert.equal(await page.valueOf('#object-deal'), 'Sale');
  await page.waitUntil('the last location', async () => (await page.valueOf('#address-city')) !== '');
  assert.equal(await page.valueOf('#address-region'), 'Московская обл');
  assert.equal(await page.valueOf('#address-city'), 'д Старониколаево');

  await page.type('#object-title', '2-комн. квартира у Пушкинской');
  await page.type('#object-price', '24500000');
  await page.type('#object-owner-price', '23000000');
  // The decimal comma people type here is read as a number, not dropped.
  await page.type('#object-area', '61,5');
  await page.type('#object-rooms', '2');
  await page.type('#object-floor', '5');
  await page.type('input[placeholder="из"]', '9');
  await page.choose('#object-manager', 'Алексей Петров');
  await page.type('#object-description', 'Светлая квартира, окна во двор.');

  const since = await e2e.server.mark();
  await page.type('#address-line', 'Тверская 1');
  await page.click({ css: '.suggestions button', text: TVERSKAYA_18.value, exact: true });
  await page.waitForGone('.suggestions');
  await page.waitForText('📍 55.76612, 37.60312');
  for (const [field, value] of [
    ['#address-line', TVERSKAYA_18.value],
    ['#address-region', 'Москва'],
    ['#address-city', 'Москва'],
    ['#address-postalCode', '125009'],
    ['#address-street', 'ул Тверская'],
    ['#address-house', '18'],
    ['#address-block', ''],
  ]) {
    assert.equal(await page.valueOf(field), value, field);
  }
  const suggests = await e2e.server.log({ since, path: '/api/v1/geo/suggest' });
  assert.ok(suggests.length >= 1, 'suggestions were asked for');
  assert.equal(
    suggests.at(-1)?.url,
    '/api/v1/geo/suggest?q=%D0%A2%D0%B2%D0%B5%D1%80%D1%81%D0%BA%D0%B0%D1%8F%201',
    'the last request holds the whole line',
  );

  await page.clickButton('Развернуть');
  await page.type('#attr-metroName', 'Пушкинская');
  await page.type('#attr-metroTimeMin', '5');
  await page.click({ css: 'label.check', text: 'Ипотека', exact: true });

  const beforeSave = await e2e.server.mark();
  await page.click(SAVE);
  const hash = await page.waitForHash(/^#\/objects\/\d+$/);
  objectId = Number(hash.split('/')[2]);
  await page.find({ css: '.topbar h1', text: `Объект #${objectId}`, exact: true });

  const [create] = await sent(beforeSave);
  assert.deepEqual(request(create), {
    method: 'POST',
    url: '/api/v1/objects',
    body: create.body,
    status: 201,
  });
  assertBody(create, {
    title: '2-комн. квартира у Пушкинской',
    propertyType: 'Apartment',
    dealType: 'Sale',
    price: 24500000,
    ownerPrice: 23000000,
    totalArea: 61.5,
    rooms: 2,
    floor: 5,
    floorsTotal: 9,
    description: 'Светлая квартира, окна во двор.',
    assignedManagerId: 4,
    address: TVERSKAYA_18,
    attributes: ATTRIBUTES,
  });

  // The new card loads the stored object: kind and deal fixed, values as saved.
  await page.waitUntil('the stored title', async () => (await page.valueOf('#object-title')) !== '');
  assert.equal(await page.valueOf('#object-title'), '2-комн. квартира у Пушкинской');
  assert.equal(await page.valueOf('#object-owner-price'), '23000000');
  assert.equal(await page.valueOf('#address-line'), TVERSKAYA_18.value);
  assert.ok(await page.query('#object-kind[disabled]'));
  assert.ok(await page.query('#object-deal[disabled]'));
  await page.waitForText('📍 55.76612, 37.60312');
  assert.equal(await page.valueOf('select[aria-label="Менеджер"]'), '4');
});

e2e.test('edit and save the card; the untouched address goes back as it came', async (page) => {
  assert.ok(objectId > 0, 'the object was created');
  await page.type('#object-title', '2-комн. квартира у Пушкинской, торг');
  await page.type('#object-price', '23900000');
  await page.type('#object-rooms', '');
  await page.clickButton('Развернуть');
  await page.click({ css: 'label.check', text: 'Торг', exact: true });

  const since = await e2e.server.mark();
  await page.click(SAVE);
  await page.waitForText('Сохранено', '.success');
  const [update] = await sent(since);
  assert.deepEqual(request(update), {
    method: 'PUT',
    url: `/api/v1/objects/${objectId}`,
    body: update.body,
    status: 204,
  });
  assertBody(update, {
    title: '2-комн. квартира у Пушкинской, торг',
    price: 23900000,
    ownerPrice: 23000000,
    totalArea: 61.5,
    rooms: null,
    floor: 5,
    floorsTotal: 9,
    description: 'Светлая квартира, окна во двор.',
    address: {
      value: TVERSKAYA_18.value,
      fiasId: null,
      lat: TVERSKAYA_18.lat,
      lon: TVERSKAYA_18.lon,
      postalCode: null,
    },
    attributes: { ...ATTRIBUTES, haggle: true },
  });
});

e2e.test('change the status and the manager from the side panel', async (page) => {
  const since = await e2e.server.mark();
  await page.choose('select[aria-label="Статус"]', 'Активен');
  await page.waitForText('Статус обновлён', '.success');
  await page.choose('select[aria-label="Менеджер"]', 'Марина Соколова');
  await page.waitForText('Менеджер назначен', '.success');
  assert.deepEqual((await sent(since)).map(request), [
    { method: 'PATCH', url: `/api/v1/objects/${objectId}/status`, body: { status: 'Active' }, status: 204 },
    { method: 'PATCH', url: `/api/v1/objects/${objectId}/assign`, body: { managerId: '5' }, status: 204 },
  ]);
});

e2e.test('add a comment', async (page) => {
  await page.waitForText('Комментариев пока нет.');
  const since = await e2e.server.mark();
  await page.type('textarea[placeholder="Написать комментарий…"]', '  Показ в субботу в 12:00 \n');
  await page.clickButton('Отправить');
  const comment = await page.find({ css: '.comments .comment', text: 'Показ в субботу в 12:00' });
  assert.match(await e2e.app.session.text(comment), /^ОС\s+Ольга Смирнова\s+\d{2}\.\d{2}\.\d{4}, \d{2}:\d{2}:\d{2}/);
  assert.equal(await page.valueOf('textarea[placeholder="Написать комментарий…"]'), '');
  assert.deepEqual((await sent(since)).map(request), [
    {
      method: 'POST',
      url: `/api/v1/objects/${objectId}/comments`,
      body: { text: 'Показ в субботу в 12:00' },
      status: 201,
    },
  ]);
});

e2e.test("the PDF with the author's contacts through the native save dialog", async (page) => {
  const folder = await scratchFolder('velmar-pdf-');
  const target = join(folder, `object-${objectId}.pdf`);
  const since = await e2e.server.mark();
  await page.choose('select[title="Чьи контакты в PDF"]', 'Контакты автора');
  await page.clickButton('📄 Скачать PDF');
  await answerFileDialog(SAVE_DIALOG, target);
  await page.waitUntil('the saved PDF', () => stat(target).then((info) => info.size > 0, () => false));
  await page.find(page.button('📄 Скачать PDF', true));
  assert.equal(await page.query('.error'), null);
  assert.equal((await readFile(target)).subarray(0, 5).toString('latin1'), '%PDF-');
  const log = await e2e.server.log({ since });
  assert.deepEqual(
    log.map(({ method, url, status }) => ({ method, url, status })),
    [{ method: 'GET', url: `/api/v1/objects/${objectId}/pdf?contact=creator`, status: 200 }],
  );
});

e2e.test('"Требуется залог" reads as a check box like the others, not as a caption', async (page) => {
  await e2e.app.session.execute('location.hash = arguments[0];', ['#/objects/new']);
  await page.find({ css: '.topbar h1', text: 'Новый объект', exact: true });
  await page.choose('#object-deal', 'Аренда');
  await page.clickButton('Развернуть');
  const looks = await e2e.app.session.execute<Record<string, string>[]>(
    `return ['Требуется залог', 'Ипотека'].map((text) => {
       const label = [...document.querySelectorAll('label.check')].find((l) => l.textContent.trim() === text);
       const style = getComputedStyle(label);
       return { text, weight: style.fontWeight, size: style.fontSize, color: style.color, display: style.display };
     });`,
  );
  assert.deepEqual({ ...looks[0], text: '' }, { ...looks[1], text: '' }, JSON.stringify(looks));
  await e2e.screenshot('new-object-rent');
  // Back to the stored object for the tests that follow.
  await e2e.app.session.execute('location.hash = arguments[0];', [`#/objects/${objectId}`]);
  await page.find({ css: '.topbar h1', text: `Объект #${objectId}`, exact: true });
});

e2e.test("client view masks the owner's price and shows it again", async (page) => {
  // The card from its top, in a window as tall as the display allows.
  await e2e.app.session.setWindowRect({ width: 1200, height: 1000 });
  await e2e.app.session.execute(`document.querySelector('main.main').scrollTop = 0;`);
  await e2e.screenshot('object-card');

  const mask = () =>
    e2e.app.session.execute<{ color: string; background: string; value: string }>(
      `const input = document.querySelector('#object-owner-price');
       const style = getComputedStyle(input);
       return { color: style.color, background: style.backgroundColor, value: input.value };`,
    );
  const open = await mask();
  assert.notEqual(open.color, 'rgba(0, 0, 0, 0)');

  await page.click({ css: '.sidebar-foot .navlink', text: 'Режим клиента' });
  await page.find('.sidebar-foot .navlink.active');
  const masked = await mask();
  assert.deepEqual(masked, { color: 'rgba(0, 0, 0, 0)', background: 'rgb(14, 19, 32)', value: '23000000' });
  // The customer's price stays readable.
  const price = await e2e.app.session.execute<string>(
    `return getComputedStyle(document.querySelector('#object-price')).color;`,
  );
  assert.notEqual(price, 'rgba(0, 0, 0, 0)');
  await e2e.screenshot('object-card-clientview');

  await page.click({ css: '.sidebar-foot .navlink', text: 'Режим клиента' });
  await page.waitForGone('.sidebar-foot .navlink.active');
  assert.deepEqual(await mask(), open);
  await e2e.app.session.setWindowRect({ width: 1200, height: 800 });
});

e2e.test('delete the object after confirming; cancelling keeps it', async (page) => {
  const since = await e2e.server.mark();
  await page.clickButton('Удалить объект');
  assert.equal(await page.waitForDialog(), 'Удалить объект?');
  await e2e.app.session.dismissAlert();
  await page.find({ css: '.topbar h1', text: `Объект #${objectId}`, exact: true });
  assert.deepEqual(await sent(since), [], 'nothing sent on Cancel');

  await page.clickButton('Удалить объект');
  assert.equal(await page.waitForDialog(), 'Удалить объект?');
  await e2e.app.session.acceptAlert();
  await page.waitForHash('#/objects');
  await page.find(ROW);
  assert.deepEqual((await sent(since)).map(request), [
    { method: 'DELETE', url: `/api/v1/objects/${objectId}`, body: null, status: 204 },
  ]);
  assert.deepEqual(
    await e2e.app.invoke('api_request', { method: 'GET', path: `/api/v1/objects/${objectId}` }),
    { ok: false, error: 'Объект не найден' },
  );
});

// Last on purpose: nothing is clicked after the open dialog has closed, since
// a WebDriver click right after it now and then never reaches the page.
e2e.test('a photo chosen in the native open dialog is uploaded and shown', async (page) => {
  const folder = await scratchFolder('velmar-photo-');
  const photo = join(folder, 'Фасад дома.png');
  // A real 1×1 PNG, so the tile has an image to draw.
  await writeFile(
    photo,
    Buffer.from(
      'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
      'base64',
    ),
  );
  await e2e.app.session.execute(`location.hash = '#/objects/1';`);
  await page.find({ css: '.topbar h1', text: 'Объект #1', exact: true });
  // The heading shows while the card still loads; count the tiles once the photos are there.
  await page.find('.photos .photo');
  const tiles = await e2e.app.session.execute<number>(`return document.querySelectorAll('.photo').length;`);
  const since = await e2e.server.mark();
  await page.clickButton('+ Добавить');
  await answerFileDialog(OPEN_DIALOG, photo);
  await page.waitUntil('the new photo tile', () =>
    e2e.app.session.execute<boolean>(
      `return document.querySelectorAll('.photo').length === arguments[0] + 1;`,
      [tiles],
    ),
  );
  assert.equal(await page.query('.error'), null);
  assert.deepEqual((await sent(since)).map(request), [
    {
      method: 'POST',
      url: '/api/v1/objects/1/photos',
      body: { multipart: [{ field: 'file', fileName: 'Фасад дома.png', contentType: 'image/png', size: 70 }] },
      status: 201,
    },
  ]);
});
