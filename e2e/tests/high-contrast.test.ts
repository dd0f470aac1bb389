// Under a high-contrast desktop theme: the host marks the page, the muted
// texts and lines take their high-contrast tokens, and the audit of every
// screen and modal finds nothing, colours included.
import assert from 'node:assert/strict';
import { auditEverything, describeFindings, showRoute } from '../src/audit.ts';
import { endToEnd } from '../src/harness.ts';

// Read by GTK in the program, which the driver starts with this environment.
process.env.GTK_THEME = 'HighContrast';

const e2e = endToEnd(import.meta.url);

e2e.test('the page follows the high-contrast theme from its first moment', async (page) => {
  await page.find('.login-wrap .login-card');
  const look = await e2e.app.session.execute<{ marked: string | null; muted2: string; line: string }>(
    `const root = getComputedStyle(document.documentElement);
     return {
       marked: document.documentElement.dataset.contrast ?? null,
       muted2: root.getPropertyValue('--muted-2').trim(),
       line: root.getPropertyValue('--line').trim(),
     };`,
  );
  assert.deepEqual(look, { marked: 'more', muted2: '#4b525c', line: '#8b929c' });
});

e2e.test('no finding at all under high contrast', async () => {
  await e2e.signIn();
  const findings = await auditEverything(e2e);
  assert.deepEqual(findings, [], describeFindings(findings));
  await showRoute(e2e, 'tasks');
  await e2e.screenshot('high-contrast-tasks');
});
