// Signs in, works (a refresh included), signs out, closes the program, and
// then searches everything the program, its driver and the demo server wrote
// for the password and every token the server handed out: none may appear
// anywhere but the credential store.
import assert from 'node:assert/strict';
import { readdir, readFile, stat } from 'node:fs/promises';
import { homedir } from 'node:os';
import { join } from 'node:path';
import { APP_ID, endToEnd, storedSignIn } from '../src/harness.ts';

const e2e = endToEnd(import.meta.url);

/** Every file under `folder`, except those under `skip`. */
async function filesUnder(folder: string, skip: string[]): Promise<string[]> {
  const found: string[] = [];
  const walk = async (dir: string) => {
    let entries;
    try {
      entries = await readdir(dir, { withFileTypes: true });
    } catch {
      return;
    }
    for (const entry of entries) {
      const path = join(dir, entry.name);
      if (skip.some((s) => path.startsWith(s))) continue;
      if (entry.isDirectory()) await walk(path);
      else if (entry.isFile()) found.push(path);
    }
  };
  await walk(folder);
  return found;
}

/** Total bytes of the files under `folder`. */
async function bytesUnder(folder: string): Promise<number> {
  let total = 0;
  for (const file of await filesUnder(folder, [])) total += (await stat(file)).size;
  return total;
}

const offlineFolder = join(process.env.XDG_CACHE_HOME ?? join(homedir(), '.cache'), APP_ID, 'offline');

e2e.test('the offline store holds no client phone, search or secret in its bytes', async (page) => {
  await e2e.signIn();
  const path = '/api/v1/clients?page=1&pageSize=20';
  const answer = (await e2e.app.value('api_request', { method: 'GET', path })) as {
    items: { phone: string | null; name: string }[];
  };
  const phone = answer.items.find((c) => c.phone)?.phone;
  assert.ok(phone, 'a client with a phone');
  const name = answer.items[0].name;
  await e2e.app.value('api_request', { method: 'GET', path: `/api/v1/clients?q=${encodeURIComponent(name)}` });
  // The answers are kept off the request's thread: wait until the file holds
  // at least the plain answer's size, so the search below is not of an empty file.
  const plainSize = Buffer.byteLength(JSON.stringify(answer));
  const deadline = Date.now() + 10_000;
  while ((await bytesUnder(offlineFolder)) < plainSize && Date.now() < deadline) {
    await new Promise((r) => setTimeout(r, 100));
  }
  const files = await filesUnder(offlineFolder, []);
  assert.ok(files.some((f) => f.endsWith('.sqlite')), `a store in ${offlineFolder}`);
  assert.ok((await bytesUnder(offlineFolder)) >= plainSize, 'the answers reached the store');

  const secrets = [e2e.account.password, ...(await e2e.server.issuedTokens())];
  const plain = [phone, phone.replace(/\D/g, ''), name, encodeURIComponent(name), e2e.account.email];
  const leaks: string[] = [];
  for (const file of files) {
    const text = (await readFile(file)).toString('latin1');
    for (const needle of [...plain, ...secrets]) {
      if (text.includes(Buffer.from(needle, 'utf8').toString('latin1'))) leaks.push(`${file} holds ${needle.slice(0, 4)}…`);
    }
  }
  assert.deepEqual(leaks, [], `searched ${files.length} store files`);

  await e2e.signOut();
  assert.deepEqual(await filesUnder(offlineFolder, []), [], 'signing out deletes the store');
});

e2e.test('no password or token is written anywhere but the credential store', async (page) => {
  await e2e.signIn();
  await page.click({ css: 'nav .navlink', text: 'Объекты' });
  await page.find('table tbody tr.clickable');
  await e2e.server.expireAccessTokens(); // one refresh, so rotated tokens are in play too
  await page.click({ css: 'nav .navlink', text: 'Дашборд' });
  await page.waitForHash('#/dashboard');
  await page.click({ css: 'nav .navlink', text: 'Объекты' });
  await page.find('table tbody tr.clickable');
  // The offline store is searched too, while it still holds answers.
  const keptFiles = await filesUnder(offlineFolder, []);
  assert.ok(keptFiles.length > 0, 'answers were kept for offline reading');
  for (const file of keptFiles) {
    const text = (await readFile(file)).toString('latin1');
    for (const secret of [e2e.account.password, ...(await e2e.server.issuedTokens())]) {
      assert.ok(!text.includes(Buffer.from(secret, 'utf8').toString('latin1')), `${file} holds a secret`);
    }
  }
  await e2e.signOut();
  assert.equal(await storedSignIn(), false, 'signing out deletes the stored pair');
  await e2e.restart(); // the program ends, so whatever it holds is written out

  const secrets = [e2e.account.password, ...(await e2e.server.issuedTokens())];
  assert.ok(secrets.length >= 5, 'a sign-in and a refresh handed out tokens');
  const home = homedir();
  // The keyring's own files are the credential store (and encrypted).
  const files = [
    ...(await filesUnder(home, [join(home, '.local/share/keyrings')])),
    ...(await filesUnder(e2e.env.artifactsDir, [])),
  ];
  assert.ok(files.includes(e2e.outputFile), 'the program output is searched');
  assert.ok(offlineFolder.startsWith(home), 'the offline store folder is searched');
  assert.ok(
    files.some((f) => f.includes('/webview/')),
    'the program data and cache folders are searched',
  );
  const leaks: string[] = [];
  for (const file of files) {
    if ((await stat(file)).size > 200 * 1024 * 1024) continue;
    const text = (await readFile(file)).toString('latin1');
    for (const secret of secrets) {
      if (text.includes(Buffer.from(secret, 'utf8').toString('latin1'))) {
        leaks.push(`${file} holds ${secret === e2e.account.password ? 'the password' : 'a token'}`);
      }
    }
  }
  const serverOutput = e2e.server.output();
  for (const secret of secrets) {
    if (serverOutput.includes(secret)) leaks.push('the demo server output holds a secret');
  }
  assert.deepEqual(leaks, [], `searched ${files.length} files`);
});
