// The accessibility audit of the default theme: every screen and modal in the
// real window. The palette's fixed light greys fail the contrast rule (2.6:1
// for the tertiary text) and stay by design; nothing else is allowed.
import assert from 'node:assert/strict';
import { auditEverything, describeFindings, showRoute } from '../src/audit.ts';
import { endToEnd } from '../src/harness.ts';

const e2e = endToEnd(import.meta.url);

e2e.test('no finding but the fixed colours under the default theme', async () => {
  await e2e.signIn();
  const marked = await e2e.app.session.execute<string | null>('return document.documentElement.dataset.contrast ?? null;');
  assert.equal(marked, null, 'the default theme is not marked high-contrast');
  const findings = await auditEverything(e2e, ['color-contrast']);
  assert.deepEqual(findings, [], describeFindings(findings));
});

e2e.test('the scrolling main area takes the keyboard, and action columns are named', async () => {
  await showRoute(e2e, 'tasks');
  const look = await e2e.app.session.execute<{ tabIndex: number; label: string | null; actions: string[] }>(
    `const main = document.querySelector('main.main');
     return {
       tabIndex: main.tabIndex,
       label: main.getAttribute('aria-label'),
       actions: [...document.querySelectorAll('th .visually-hidden')].map((e) => e.textContent),
     };`,
  );
  assert.deepEqual(look, { tabIndex: 0, label: 'Содержимое раздела', actions: ['Действия'] });
});
