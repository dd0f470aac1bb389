// Desktop notifications of the user's own news, received by a stand-in
// notification server on the test's private session bus.
import assert from 'node:assert/strict';
import { execFile, spawn, type ChildProcess } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before } from 'node:test';
import { promisify } from 'node:util';
import { endToEnd } from '../src/harness.ts';
import { sleep, until } from '../src/wait.ts';

// Checks come every 2 s here; a slow machine may need several rounds.
const untilChecked = <T>(what: string, probe: () => Promise<T | null>) => until(what, probe, 20000, 200);

// A check every two seconds instead of two minutes; the program honours it
// only under automation.
process.env.VELMAR_CHECK_INTERVAL_SECONDS = '2';

const run = promisify(execFile);

interface Received {
  id: number;
  appName: string;
  summary: string;
  body: string;
  actions: string[];
}

let standIn: ChildProcess | undefined;
let recordFile = '';

before(async () => {
  const binary = process.env.VELMAR_NOTIFICATION_STAND_IN;
  if (!binary) throw new Error('set VELMAR_NOTIFICATION_STAND_IN (CTest does)');
  recordFile = join(await mkdtemp(join(tmpdir(), 'velmar-notices-')), 'received.jsonl');
  const child = spawn(binary, [recordFile], { stdio: ['ignore', 'pipe', 'inherit'] });
  standIn = child;
  await new Promise<void>((resolve, reject) => {
    child.stdout?.once('data', () => resolve());
    child.once('exit', (code) => reject(new Error(`the notification stand-in ended: ${code}`)));
  });
});

after(async () => {
  standIn?.kill();
  if (recordFile) await rm(dirname(recordFile), { recursive: true, force: true });
});

const e2e = endToEnd(import.meta.url);

async function received(): Promise<Received[]> {
  const text = await readFile(recordFile, 'utf8').catch(() => '');
  return text
    .split('\n')
    .filter(Boolean)
    .map((line) => JSON.parse(line) as Received);
}

/** Waits until the program has asked for the dashboard `rounds` more times: that many checks done. */
async function checksDone(rounds: number): Promise<void> {
  const since = await e2e.server.mark();
  const deadline = Date.now() + 20000;
  for (;;) {
    const log = await e2e.server.log({ since });
    if (log.filter((entry) => entry.path === '/api/v1/dashboard').length >= rounds) return;
    if (Date.now() > deadline) throw new Error(`fewer than ${rounds} checks in 20 s`);
    await sleep(200);
  }
}


const summaries = async () => (await received()).map((n) => `${n.summary} | ${n.body}`);

e2e.test('a new lead is notified once, not again after a restart; a click opens its card', async (page) => {
  // The harness starts every file with them off; this file is about them.
  await e2e.app.session.execute("localStorage.removeItem('velmar_notifications');");
  await e2e.signIn();
  await checksDone(3); // what existed at sign-in is not news
  assert.deepEqual(await received(), []);

  const lead = await e2e.server.addDemoLead('Ирина Белова');
  const [notice] = await untilChecked('the notification', async () => {
    const list = await received();
    return list.length > 0 ? list : null;
  });
  assert.equal(notice.summary, 'Новая заявка');
  assert.equal(notice.body, 'Ирина Белова');
  assert.equal(notice.appName, 'Velmar');
  assert.deepEqual(notice.actions.filter((_, i) => i % 2 === 0), ['default']);
  await checksDone(2);
  assert.deepEqual(await summaries(), ['Новая заявка | Ирина Белова'], 'exactly one');

  // The user clicks it on the desktop: the window shows the lead's card.
  await page.click({ css: '.sidebar .navlink', text: 'Задачи' });
  await page.waitForHash('#/tasks');
  await run('gdbus', [
    'call', '--session', '--dest', 'org.freedesktop.Notifications',
    '--object-path', '/org/freedesktop/Notifications',
    '--method', 'org.freedesktop.Notifications.InvokeAction', String(notice.id), 'default',
  ]);
  await page.waitForHash(`#/leads/${lead}`);
  await page.waitForText(`Заявка #${lead}`, '.topbar h1');
  await e2e.screenshot('notification-opened-lead-card');

  // The next start remembers what was notified.
  await e2e.restart();
  await e2e.page.find('aside.sidebar', 15000);
  await checksDone(3);
  assert.deepEqual(await summaries(), ['Новая заявка | Ирина Белова'], 'nothing new after the restart');
});

e2e.test('a task of the user due within 15 minutes is notified once', async () => {
  await e2e.server.addDueTask('Показ квартиры на Тверской', 10);
  await untilChecked('the task notification', async () => ((await received()).length === 2 ? true : null));
  await checksDone(2);
  assert.deepEqual((await summaries()).slice(1), ['Скоро срок задачи | Показ квартиры на Тверской']);
});

e2e.test('switched off on the profile, nothing is notified; sign-out stops the checks', async () => {
  const page = e2e.page;
  await page.click({ css: '.sidebar-foot .navlink', text: 'Профиль' });
  await page.find({ css: 'label.check', text: 'Уведомления' });
  await e2e.screenshot('profile-notifications-switch');
  await page.click({ css: 'label.check', text: 'Уведомления' });
  await e2e.server.addDemoLead('Олег Сидоров');
  await sleep(5000); // more than two rounds of checks had they been on
  assert.equal((await received()).length, 2);
  // On again: the lead that came while they were off is not news.
  await page.click({ css: 'label.check', text: 'Уведомления' });
  await checksDone(2);
  assert.equal((await received()).length, 2);

  await e2e.signOut();
  await sleep(2500);
  const since = await e2e.server.mark();
  await sleep(5000);
  const asked = (await e2e.server.log({ since })).filter((entry) => entry.path === '/api/v1/dashboard');
  assert.deepEqual(asked, [], 'no checks while signed out');
});
