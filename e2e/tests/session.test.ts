// Signing in and out in the real window against the demo CRM server, and what
// the user sees when the server expires or revokes the session.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { endToEnd, storedSignIn } from '../src/harness.ts';

const run = promisify(execFile);

const e2e = endToEnd(import.meta.url);

const OBJECTS_LINK = { css: 'nav .navlink', text: 'Объекты' };
const DASHBOARD_LINK = { css: 'nav .navlink', text: 'Дашборд' };

e2e.test('a wrong password shows the server refusal and keeps what was typed', async (page) => {
  await page.type('#email', `  ${e2e.account.email} `);
  await page.type('#pwd', 'not-the-password');
  const since = await e2e.server.mark();
  await page.click({ css: 'button[type="submit"]', text: 'Войти' });
  await page.waitForText('Неверный email или пароль.', '.login-card .error');

  // An e-mail input drops surrounding spaces itself; the password stays as typed.
  assert.equal(await page.valueOf('#email'), e2e.account.email);
  assert.equal(await page.valueOf('#pwd'), 'not-the-password');
  assert.equal(await page.query('aside.sidebar'), null);
  const log = await e2e.server.log({ since });
  assert.deepEqual(
    log.map(({ method, path, body, status }) => ({ method, path, body, status })),
    [
      {
        method: 'POST',
        path: '/api/v1/auth/login',
        // The e-mail goes trimmed; the server's log masks the password.
        body: { email: e2e.account.email, password: '***', deviceId: 'desktop' },
        status: 401,
      },
    ],
  );
});

e2e.test('signing in clears the error and lands on the dashboard', async (page) => {
  await page.type('#pwd', e2e.account.password);
  await page.click({ css: 'button[type="submit"]', text: 'Войти' });
  await page.find('aside.sidebar');
  await page.waitForHash('#/dashboard');
  await page.find({ ...DASHBOARD_LINK, css: 'nav .navlink.active' });
  assert.equal(await page.query('.error'), null);
  assert.ok(await storedSignIn(), 'the token pair is in the Secret Service');
});

e2e.test('an expired access token is refreshed without the user noticing', async (page) => {
  await e2e.server.expireAccessTokens();
  const since = await e2e.server.mark();
  await page.click(OBJECTS_LINK);
  await page.find('table tbody tr.clickable');
  assert.equal(await page.query('.error'), null);

  const log = await e2e.server.log({ since });
  const refreshes = log.filter((entry) => entry.path === '/api/v1/auth/refresh');
  assert.equal(refreshes.length, 1, 'exactly one refresh');
  assert.equal(refreshes[0].status, 200);
  assert.deepEqual(refreshes[0].body, { refreshToken: '***', deviceId: 'desktop' });
  // The request that met the expired token went again after the refresh and got its answer.
  const team = log.filter((entry) => entry.path === '/api/v1/team').map((entry) => entry.status);
  assert.deepEqual(team, [401, 200]);
  assert.ok(log.some((entry) => entry.path === '/api/v1/objects' && entry.status === 200));
});

e2e.test('a revoked session shows "не авторизован" and signs the program out', async (page) => {
  await page.click(DASHBOARD_LINK);
  await page.waitForHash('#/dashboard');
  await e2e.server.revokeSessions();
  const since = await e2e.server.mark();
  await page.click(OBJECTS_LINK);
  await page.waitForText('не авторизован', '.error');

  const log = await e2e.server.log({ since });
  const refreshes = log.filter((entry) => entry.path === '/api/v1/auth/refresh');
  assert.deepEqual(
    refreshes.map((entry) => entry.status),
    [401],
    'one refused refresh, never retried',
  );
  assert.equal(await e2e.app.value('auth_status'), false);
  assert.equal(await storedSignIn(), false, 'the refused pair is no longer stored');
});

e2e.test('signing out shows an empty sign-in screen, also after a restart', async (page) => {
  await e2e.signOut();
  assert.equal(await page.valueOf('#email'), '');
  assert.equal(await page.valueOf('#pwd'), '');

  // Signing in again works and signing out ends the session for the next run too.
  await e2e.signIn();
  await page.waitForHash('#/dashboard');
  assert.ok(await storedSignIn());
  await e2e.signOut();
  assert.equal(await storedSignIn(), false);
  await e2e.restart();
  await e2e.page.find('#email');
  assert.equal(await e2e.page.query('aside.sidebar'), null);
});

/**
 * Locks the keyring of the test session, as a screen lock or the keyring's own
 * tool does. Its unlock prompt is started by the bus, which is then told the
 * display, so the prompt shows there instead of failing at once.
 */
async function lockKeyring(): Promise<void> {
  await run('dbus-update-activation-environment', ['DISPLAY', 'XAUTHORITY']);
  const service = ['--dest', 'org.freedesktop.secrets', '--object-path', '/org/freedesktop/secrets'];
  const lock = ['--method', 'org.freedesktop.Secret.Service.Lock'];
  await run('gdbus', ['call', '--session', ...service, ...lock, "['/org/freedesktop/secrets/collection/login']"]);
}

/** Types the keyring's password into its unlock prompt. */
async function answerUnlockPrompt(): Promise<void> {
  const search = ['search', '--sync', '--onlyvisible', '--name', 'Unlock Login Keyring'];
  const { stdout } = await run('xdotool', search, { timeout: 20000 });
  const window = stdout.trim().split('\n')[0];
  assert.ok(window, 'the unlock prompt shows');
  await run('xdotool', ['windowfocus', '--sync', window]);
  await run('xdotool', ['mousemove', '--window', window, '20', '20']);
  await run('xdotool', ['type', '--delay', '20', process.env.VELMAR_TEST_KEYRING_PASSWORD ?? '']);
  await run('xdotool', ['key', 'Return']);
}

e2e.test('a start the keyring does not answer shows the sign-in screen, and signs in once it does', async () => {
  await e2e.signIn();
  assert.ok(await storedSignIn());
  await lockKeyring();
  // The stored pair is read behind an unlock prompt that nobody answers yet.
  const started = Date.now();
  await e2e.restart();
  const page = e2e.page;
  await page.waitForText('Хранилище паролей не отвечает', '.login-card .error', 20000);
  assert.ok(Date.now() - started >= 9000, 'the page waits for the keyring first');
  assert.equal(await page.query('aside.sidebar'), null);
  await e2e.screenshot('session-keyring-does-not-answer');

  await answerUnlockPrompt();
  await page.find('aside.sidebar', 15000);
  assert.equal(await e2e.app.value('auth_status'), true);
});
