// The window comes back as it was left: size, place, maximised state and
// zoom, kept in the user's state folder.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, rm, writeFile } from 'node:fs/promises';
import { homedir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { pressKeys, visibleWindows } from '../src/desktop-input.ts';
import { APP_ID, endToEnd } from '../src/harness.ts';
import { sleep } from '../src/wait.ts';

const run = promisify(execFile);
const e2e = endToEnd(import.meta.url);

const stateFile = join(process.env.XDG_STATE_HOME ?? join(homedir(), '.local/state'), APP_ID, 'window.json');

interface Geometry {
  x: number;
  y: number;
  width: number;
  height: number;
}

async function geometry(): Promise<Geometry> {
  const [window] = await visibleWindows();
  assert.ok(window, 'the window is shown');
  const { stdout } = await run('xdotool', ['getwindowgeometry', '--shell', window]);
  const value = (key: string) => Number(new RegExp(`^${key}=(-?\\d+)$`, 'm').exec(stdout)?.[1]);
  return { x: value('X'), y: value('Y'), width: value('WIDTH'), height: value('HEIGHT') };
}

/** The page's width in CSS pixels: the window's width divided by the zoom, to the pixel. */
const pageWidth = async () => {
  const width = await e2e.app.session.execute<number>('return window.innerWidth;');
  return (expected: number) => Math.abs(width - expected) <= 1;
};
const widthNear = async (expected: number) => (await pageWidth())(expected);

async function settled<T>(what: string, probe: () => Promise<T>, expected: T): Promise<void> {
  const deadline = Date.now() + 10000;
  for (;;) {
    const value = await probe();
    if (JSON.stringify(value) === JSON.stringify(expected)) return;
    if (Date.now() > deadline) assert.deepEqual(value, expected, what);
    await sleep(100);
  }
}

e2e.test('size, place and zoom are restored on the next start', async () => {
  await rm(stateFile, { force: true });
  await e2e.restart();
  const first = await geometry();
  assert.deepEqual([first.width, first.height], [1200, 800], 'the size of a first start');
  assert.ok(await widthNear(1200));

  const [window] = await visibleWindows();
  await run('xdotool', ['windowsize', '--sync', window, '1300', '860']);
  await run('xdotool', ['windowmove', '--sync', window, '70', '40']);
  await pressKeys('ctrl+equal', 'ctrl+equal');
  await settled('zoomed in twice', () => widthNear(1300 / 1.21), true);
  await sleep(1000); // the file is written once the window has been still a moment

  await e2e.restart();
  await settled('the remembered geometry', geometry, { x: 70, y: 40, width: 1300, height: 860 });
  assert.ok(await widthNear(1300 / 1.21));

  await pressKeys('ctrl+0');
  await settled('the zoom reset', () => widthNear(1300), true);
  await pressKeys('ctrl+minus');
  await settled('zoomed out', () => widthNear(1300 / 0.91), true);
  await pressKeys('ctrl+0');
  await settled('the zoom reset again', () => widthNear(1300), true);
});

e2e.test('a remembered size larger than the screen shrinks to fit; a damaged file is ignored', async () => {
  const screen = await run('xdotool', ['getdisplaygeometry']);
  const [screenWidth, screenHeight] = screen.stdout.trim().split(' ').map(Number);
  await e2e.close(); // a running window writes its own state as it closes
  await mkdir(join(stateFile, '..'), { recursive: true });
  await writeFile(stateFile, JSON.stringify({ width: 5000, height: 4000, x: 3000, y: 2000, maximized: false, zoom: 1 }));
  await e2e.restart();
  await settled('fitted to the screen', geometry, { x: 0, y: 0, width: screenWidth, height: screenHeight });

  await e2e.close();
  await writeFile(stateFile, '{"width": 1400, "hei');
  await e2e.restart();
  const restored = await geometry();
  assert.deepEqual([restored.width, restored.height], [1200, 800]);
});
