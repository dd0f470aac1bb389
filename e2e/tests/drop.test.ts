// Files dragged from a file manager (a small GTK drag source under the test
// display, moved by the real mouse) and dropped on the object card's photos.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { promisify } from 'node:util';
import { visibleWindows } from '../src/desktop-input.ts';
import { endToEnd } from '../src/harness.ts';
import { changesSince } from '../src/requests.ts';
import { scratchFolder } from '../src/scratch.ts';

const e2e = endToEnd(import.meta.url);
const run = promisify(execFile);
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
  'base64',
);

// Drags the files from the drag source (the screen's top left) to the middle
// of the element, as a user does with the mouse.
async function dragFiles(files: string[], css: string): Promise<void> {
  const binary = process.env.VELMAR_DRAG_SOURCE;
  assert.ok(binary, 'VELMAR_DRAG_SOURCE names the drag source');
  const source = spawn(binary, files, { stdio: ['ignore', 'pipe', 'inherit'] });
  try {
    await new Promise<void>((resolve, reject) => {
      source.stdout.on('data', (chunk: Buffer) => chunk.toString().includes('ready') && resolve());
      source.once('exit', () => reject(new Error('the drag source ended')));
    });
    const [main] = await visibleWindows();
    const geometry = (await run('xdotool', ['getwindowgeometry', '--shell', main])).stdout;
    const origin = (name: string) => Number(new RegExp(`${name}=(-?\\d+)`).exec(geometry)?.[1] ?? 0);
    const [x, y] = await e2e.app.session.execute<[number, number]>(
      `const r = document.querySelector(arguments[0]).getBoundingClientRect();
       return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];`,
      [css],
    );
    const [toX, toY] = [origin('X') + x, origin('Y') + y];
    await run('xdotool', ['mousemove', '--sync', '40', '40', 'mousedown', '1']);
    for (let step = 1; step <= 10; step += 1) {
      const at = (from: number, to: number) => String(Math.round(40 + ((to - 40) * step) / 10));
      await run('xdotool', ['mousemove', '--sync', at(40, toX), at(40, toY)]);
      await sleep(50);
    }
    await run('xdotool', ['mousemove', '--sync', String(toX + 3), String(toY + 3)]);
    await sleep(300);
    await run('xdotool', ['mouseup', '1']);
  } finally {
    await sleep(300);
    source.kill();
  }
}

const photoNames = () =>
  e2e.app.session.execute<string[]>(`return [...document.querySelectorAll('.photo img')].map((i) => i.alt);`);

e2e.test('two photos dropped on the card upload in order and show; a text file is refused', async (page) => {
  await e2e.signIn();
  const folder = await scratchFolder('velmar-drop-');
  const files = [join(folder, 'Фасад.png'), join(folder, 'Двор.png')];
  for (const file of files) await writeFile(file, PNG);
  const text = join(folder, 'заметки.txt');
  await writeFile(text, 'не фото');

  await e2e.app.session.execute(`location.hash = '#/objects/1';`);
  await page.find({ css: '.topbar h1', text: 'Объект #1', exact: true });
  await page.find('.photos .photo');
  const before = await photoNames();
  const since = await e2e.server.mark();

  await dragFiles(files, '.drop-zone');
  await page.waitUntil('the two new photos', async () => (await photoNames()).length === before.length + 2);
  const uploads = (await changesSince(e2e.server, since)).filter((r) => r.method === 'POST');
  assert.deepEqual(
    uploads.map((r) => [r.url, (r.body as { multipart: { fileName: string }[] }).multipart[0]?.fileName]),
    [
      ['/api/v1/objects/1/photos', 'Фасад.png'],
      ['/api/v1/objects/1/photos', 'Двор.png'],
    ],
  );
  assert.equal(await page.query('.error'), null);
  await e2e.screenshot('photos-dropped');

  await dragFiles([text], '.drop-zone');
  await page.waitForText(
    'Не изображения: «заметки.txt». Можно перетащить фотографии JPG, PNG, WebP, GIF или HEIC.',
    '.error',
  );
  assert.equal((await photoNames()).length, before.length + 2);
  assert.equal(await e2e.app.session.execute<string>('return location.hash;'), '#/objects/1');
  await e2e.screenshot('drop-refused');
});

e2e.test('a photo dropped on the profile photo becomes the profile photo', async (page) => {
  const folder = await scratchFolder('velmar-drop-avatar-');
  const photo = join(folder, 'Я.png');
  await writeFile(photo, PNG);
  await e2e.app.session.execute(`location.hash = '#/profile';`);
  await page.find('#profile-display-name');
  const since = await e2e.server.mark();

  await dragFiles([photo], '.drop-zone');
  await page.waitForText('Фото обновлено', '.success');
  const uploads = (await changesSince(e2e.server, since)).filter((r) => r.method === 'POST');
  assert.deepEqual(
    uploads.map((r) => [r.url, (r.body as { multipart: { fileName: string }[] }).multipart[0]?.fileName]),
    [['/api/v1/profile/avatar', 'Я.png']],
  );
  await page.find('img.avatar');
  await e2e.screenshot('profile-photo-dropped');
});

e2e.test('a cancel during a large upload leaves the photos as they were, and the server made none', async (page) => {
  const folder = await scratchFolder('velmar-drop-large-');
  const large = join(folder, 'Большое.png');
  // Forty megabytes read at 2 MB/s: the upload runs for many seconds.
  await writeFile(large, Buffer.concat([PNG, Buffer.alloc(40_000_000)]));
  await e2e.app.session.execute(`location.hash = '#/objects/1';`);
  await page.find({ css: '.topbar h1', text: 'Объект #1', exact: true });
  await page.find('.photos .photo');
  const before = await photoNames();
  await e2e.server.bodyRate(2_000_000, { path: '/api/v1/objects/1/photos' });
  const since = await e2e.server.mark();

  await dragFiles([large], '.drop-zone');
  await page.find({ css: '.upload-progress', text: 'Большое.png' });
  const sent = () => e2e.app.session.execute<number>(`return document.querySelector('.upload-progress progress')?.value ?? 0;`);
  await page.waitUntil('some bytes sent', async () => (await sent()) > 0);
  const total = await e2e.app.session.execute<number>(`return document.querySelector('.upload-progress progress').max;`);
  assert.ok((await sent()) < total, 'still sending');
  await e2e.screenshot('upload-progress');
  await page.clickButton('Отменить');
  await page.waitForGone('.upload-progress');
  assert.deepEqual(await photoNames(), before);
  assert.equal(await page.query('.error'), null, 'a cancel is no failure');

  // The server saw the upload cut off (what was on its way drains at the same pace) and made nothing of it.
  await page.waitUntil(
    'the server to see the upload cut off',
    async () => (await e2e.server.log({ since, path: '/api/v1/objects/1/photos' })).some((r) => r.method === 'POST' && r.status === 499),
    30000,
  );
  await e2e.server.bodyRate(0);
  const posts = (await e2e.server.log({ since, path: '/api/v1/objects/1/photos' })).filter((r) => r.method === 'POST');
  assert.deepEqual(posts.map((r) => r.status), [499]);
  await e2e.app.session.execute(`location.hash = '#/objects';`);
  await page.find('table tbody tr.clickable');
  await e2e.app.session.execute(`location.hash = '#/objects/1';`);
  await page.find({ css: '.topbar h1', text: 'Объект #1', exact: true });
  await page.find('.photos .photo');
  assert.deepEqual(await photoNames(), before);
  await e2e.screenshot('upload-cancelled');
});
