// The accessibility audit (axe-core) of every screen and modal in the real
// window: the routes of the frame, the cards, and the modals their buttons open.
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import type { Harness } from './harness.ts';

/** One rule axe found broken on one screen, with a few of its elements. */
export interface Finding {
  where: string;
  rule: string;
  impact: string;
  nodes: string[];
}

/** Every screen of the frame; the cards open seeded records. */
export const AUDITED_ROUTES = [
  'dashboard',
  'objects',
  'objects/new',
  'objects/1',
  'leads',
  'leads/1',
  'deals',
  'tasks',
  'clients',
  'clients/1',
  'calls',
  'analytics',
  'team',
  'offices',
  'roles',
  'feeds',
  'settings',
  'billing',
  'profile',
] as const;

/** The modals, each opened by its button on its screen. */
export const AUDITED_MODALS = [
  ['leads', '+ Новая заявка'],
  ['tasks', '+ Новая задача'],
  ['team', '+ Пригласить'],
  ['offices', '+ Новый офис'],
  ['roles', '+ Новая роль'],
] as const;

const require = createRequire(import.meta.url);

let axeSource: string | undefined;

async function injectAxe(e2e: Harness): Promise<void> {
  axeSource ??= await readFile(require.resolve('axe-core/axe.min.js'), 'utf8');
  const present = await e2e.app.session.execute<boolean>('return typeof window.axe === "object";');
  if (!present) await e2e.app.session.execute(`${axeSource}\nreturn true;`);
}

/** Shows a route and waits until its screen has its data (no spinner left). */
export async function showRoute(e2e: Harness, route: string): Promise<void> {
  await e2e.app.session.execute('location.hash = arguments[0];', [`#/${route}`]);
  await e2e.page.waitForHash(`#/${route}`);
  await e2e.page.find('.topbar h1');
  await e2e.page.waitUntil(
    `the data of ${route}`,
    () => e2e.app.session.execute<boolean>(`return document.querySelector('main .spinner') === null;`),
    15000,
  );
}

/** Runs axe over the document as it is now: every violation, whatever its impact. */
export async function audit(e2e: Harness, where: string): Promise<Finding[]> {
  await injectAxe(e2e);
  const violations = await e2e.app.session.executeAsync<{ id: string; impact: string; nodes: string[] }[]>(
    `const done = arguments[0];
     axe.run(document, { resultTypes: ['violations'] }).then(
       (result) => done(result.violations.map((v) => ({
         id: v.id,
         impact: v.impact,
         nodes: v.nodes.slice(0, 4).map((n) => n.target.join(' ') + ' ' + (n.failureSummary || '').split('\\n').slice(1, 2).join('')),
       }))),
       (err) => done([{ id: 'axe-failed', impact: 'critical', nodes: [String(err)] }]));`,
  );
  return violations.map((v) => ({ where, rule: v.id, impact: v.impact, nodes: v.nodes }));
}

/** Audits every route and modal; `allowed` rules are left out of the answer. */
export async function auditEverything(e2e: Harness, allowed: readonly string[] = []): Promise<Finding[]> {
  const findings: Finding[] = [];
  for (const route of AUDITED_ROUTES) {
    await showRoute(e2e, route);
    findings.push(...(await audit(e2e, route)));
  }
  for (const [route, button] of AUDITED_MODALS) {
    await showRoute(e2e, route);
    await e2e.page.click({ css: '.topbar button', text: button, exact: true });
    await e2e.page.find('.modal');
    findings.push(...(await audit(e2e, `${route}: ${button}`)));
    await e2e.page.click({ css: '.modal button.x' });
    await e2e.page.waitForGone('.modal');
  }
  return findings.filter((finding) => !allowed.includes(finding.rule));
}

export function describeFindings(findings: Finding[]): string {
  return findings.map((f) => `${f.where}: ${f.rule} (${f.impact})\n    ${f.nodes.join('\n    ')}`).join('\n');
}
