// One program per desktop session. A second start hands over to the running
// window and ends at once, so two processes never hold, and refresh, one stored
// token pair: a server that rotates refresh tokens would sign both out.
import assert from 'node:assert/strict';
import { spawn, type ChildProcess } from 'node:child_process';
import { focusedWindow, hideWindow, visibleWindows } from '../src/desktop-input.ts';
import { endToEnd, storedSignIn } from '../src/harness.ts';
import { sleep, until } from '../src/wait.ts';

const e2e = endToEnd(import.meta.url);


interface Ended {
  code: number | null;
  stdout: string;
  stderr: string;
}

/** Starts the program as the desktop's menu does: no options, unique on the session bus. */
function start(binary: string): { child: ChildProcess; ended: Promise<Ended> } {
  const child = spawn(binary, [], { stdio: ['ignore', 'pipe', 'pipe'] });
  let stdout = '';
  let stderr = '';
  child.stdout?.on('data', (chunk: Buffer) => (stdout += chunk.toString('utf8')));
  child.stderr?.on('data', (chunk: Buffer) => (stderr += chunk.toString('utf8')));
  const ended = new Promise<Ended>((resolve) =>
    child.once('exit', (code) => resolve({ code, stdout, stderr })),
  );
  return { child, ended };
}


const oneWindow = async () => {
  const windows = await visibleWindows();
  return windows.length === 1 ? windows[0] : null;
};

e2e.test('a second start brings the running window to the front and ends at once', async () => {
  await e2e.signIn();
  assert.ok(await storedSignIn());
  await e2e.close(); // the WebDriver instance ends; the stored pair stays for the next start

  const started = await e2e.server.mark();
  const first = start(e2e.env.binary);
  let since: number;
  try {
    const window = await until('the first window', oneWindow);
    // Its first screen loads while the window is already up; that load
    // belongs to the first program, not to the hand-over measured below.
    await until('the first window\'s dashboard loaded', async () =>
      (await e2e.server.log({ since: started })).some(
        (entry) => entry.path === '/api/v1/dashboard' && entry.status === 200,
      )
        ? true
        : null,
    );
    // Hidden, as when minimised: presenting it must show it again.
    await hideWindow(window);
    assert.deepEqual(await visibleWindows(), []);

    // A second program that opened a window would refresh the expired token itself.
    await e2e.server.expireAccessTokens();
    since = await e2e.server.mark();
    const second = start(e2e.env.binary);
    const ended = await Promise.race([second.ended, sleep(15000).then(() => null)]);
    second.child.kill();
    assert.ok(ended, 'the second start ended by itself');
    assert.deepEqual(ended, { code: 0, stdout: '', stderr: '' });
    assert.equal(await until('the first window shown again', oneWindow), window);
    await until('the first window focused', async () => ((await focusedWindow()) === window ? true : null));
    assert.equal(first.child.exitCode, null, 'the first program still runs');
    assert.deepEqual(await e2e.server.log({ since }), [], 'the hand-over asked the server nothing');
  } finally {
    first.child.kill();
    await first.ended;
  }

  // The pair the first program held is still the one stored and unused: the
  // next start is signed in, and its first request refreshes exactly once.
  await e2e.restart();
  assert.equal(await e2e.app.value('auth_status'), true);
  await e2e.app.value('api_request', { method: 'GET', path: '/api/v1/team', body: null });
  const refreshes = (await e2e.server.log({ since })).filter(
    (entry) => entry.path === '/api/v1/auth/refresh',
  );
  assert.deepEqual(refreshes.map((entry) => entry.status), [200], 'one refresh in all');
});
