// Links into the program (velmar-crm://…): on the command line of a start,
// and through the desktop's URL handler to the running window.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { homedir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { visibleWindows } from '../src/desktop-input.ts';
import { APP_ID, endToEnd } from '../src/harness.ts';
import { sleep, until } from '../src/wait.ts';

const run = promisify(execFile);
const e2e = endToEnd(import.meta.url);


const heading = () => e2e.page.textOf('.topbar h1');

e2e.test('a start with a link signs in first, then opens the lead card', async () => {
  await e2e.restartWith(['velmar-crm://leads/5']);
  const page = e2e.page; // the new program's
  await e2e.signIn();
  await page.waitForHash('#/leads/5');
  await page.waitForText('Заявка #5', '.topbar h1');
  await e2e.screenshot('link-lead-card');

  // The card's own link, for a message; read while the program still holds the clipboard.
  await page.clickButton('Скопировать ссылку');
  await page.waitForText('Ссылка скопирована', '.topbar');
  const { stdout } = await run('xclip', ['-o', '-selection', 'clipboard']);
  assert.equal(stdout, 'velmar-crm://leads/5');
});

e2e.test('a link that leads nowhere opens the dashboard with a sentence', async () => {
  for (const link of ['velmar-crm://leads/abc', 'velmar-crm://../../etc/passwd']) {
    await e2e.restartWith([link]);
    const page = e2e.page;
    await page.waitForHash('#/dashboard');
    await page.waitForText(`Ссылка «${link}» не ведёт ни на один экран программы, открыт дашборд.`, '.link-notice');
    assert.equal(await heading(), 'Дашборд');
  }
});

/** Installs the program's .desktop file, pointing at this build, as the URL handler of the private session. */
async function installUrlHandler(): Promise<void> {
  const dataHome = process.env.XDG_DATA_HOME ?? join(homedir(), '.local/share');
  const configHome = process.env.XDG_CONFIG_HOME ?? join(homedir(), '.config');
  const template = join(dirname(fileURLToPath(import.meta.url)), '../../desktop/velmar-desktop.desktop.in');
  const entry = (await readFile(template, 'utf8'))
    .replace(/^Exec=velmar_desktop /m, `Exec=${e2e.env.binary} `)
    .replace(/@VELMAR_APP_ID@/g, APP_ID)
    .replace(/@VELMAR_DESCRIPTION@/g, 'Velmar');
  assert.match(entry, /^MimeType=x-scheme-handler\/velmar-crm;$/m);
  const applications = join(dataHome, 'applications');
  await mkdir(applications, { recursive: true });
  await writeFile(join(applications, `${APP_ID}.desktop`), entry);
  await run('update-desktop-database', [applications]);
  await mkdir(configHome, { recursive: true });
  await writeFile(
    join(configHome, 'mimeapps.list'),
    `[Default Applications]\nx-scheme-handler/velmar-crm=${APP_ID}.desktop\n`,
  );
}

/** `gio open` as a desktop runs it; the program it starts keeps no pipe of ours open. */
async function gioOpen(link: string): Promise<void> {
  const gio = spawn('gio', ['open', link], { stdio: 'ignore' });
  const code = await new Promise<number | null>((resolve) => gio.once('exit', resolve));
  assert.equal(code, 0, `gio open ${link}`);
}

const requested = async (since: number, path: string) =>
  (await e2e.server.log({ since })).some((entry) => entry.path === path && entry.status === 200) ? true : null;

e2e.test('gio open starts the program on the card; a second link navigates the same window', async () => {
  await installUrlHandler();
  await e2e.close(); // the stored sign-in of the tests above stays

  let since = await e2e.server.mark();
  await gioOpen('velmar-crm://leads/5');
  let window: string | undefined;
  try {
    [window] = await until('one window', async () => {
      const windows = await visibleWindows();
      return windows.length === 1 ? windows : null;
    });
    await until('the lead card loaded in the new window', () => requested(since, '/api/v1/leads/5'));

    since = await e2e.server.mark();
    await gioOpen('velmar-crm://clients/3');
    await until('the client card loaded', () => requested(since, '/api/v1/clients/3'));
    assert.deepEqual(await visibleWindows(), [window], 'the same window, no second one');
    const dashboards = (await e2e.server.log({ since })).filter((entry) => entry.path === '/api/v1/dashboard');
    assert.deepEqual(dashboards, [], 'the hand-over did not start a second page');
  } finally {
    // The program the desktop started, found by its window.
    if (window !== undefined) {
      const { stdout } = await run('xdotool', ['getwindowpid', window]);
      process.kill(Number(stdout.trim()));
    }
  }
});
