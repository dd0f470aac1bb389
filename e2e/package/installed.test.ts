// The program as the Debian package installs it (VELMAR_DESKTOP_BINARY points
// into the root the install test made): the page loads from inside the
// installed binary and signing in against the demo CRM server works.
import assert from 'node:assert/strict';
import { PAGE_ORIGIN } from '../src/app.ts';
import { endToEnd, storedSignIn } from '../src/harness.ts';

const e2e = endToEnd(import.meta.url);

e2e.test('the installed program shows its page and signs in', async (page) => {
  assert.equal(await e2e.app.session.url(), `${PAGE_ORIGIN}/`);
  assert.equal(await e2e.app.session.execute<string>('return document.title;'), 'Velmar');
  await page.find('#email');
  await e2e.signIn();
  await page.waitForHash('#/dashboard');
  assert.ok(await storedSignIn(), 'the token pair is in the Secret Service');
  await e2e.screenshot('installed-signed-in');
});
