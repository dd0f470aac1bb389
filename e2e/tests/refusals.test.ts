// Every screen in the real window, signed in as an agent and as a viewer: the
// screens the role may not read show the server's refusal as one sentence in
// the error line, with no spinner left; the others show their data.
import assert from 'node:assert/strict';
import { endToEnd } from '../src/harness.ts';
import { DEMO_ACCOUNT } from '../src/demo-server.ts';

const e2e = endToEnd(import.meta.url);

const AGENT = { email: 'petrov@velmar.ru', password: DEMO_ACCOUNT.password };
const VIEWER = { email: 'elkin@velmar.ru', password: DEMO_ACCOUNT.password };

const refusal = (right: string) =>
  `Недостаточно прав: у вашей роли нет права «${right}». Обратитесь к администратору агентства.`;

interface Screen {
  label: string;
  route: string;
  /** The request whose answer the screen waits for. */
  path: string;
  /** The right the agent and the viewer lack, or null when they may read the screen. */
  refused: string | null;
}

const SCREENS: Screen[] = [
  { label: 'Дашборд', route: 'dashboard', path: '/api/v1/dashboard', refused: null },
  { label: 'Объекты', route: 'objects', path: '/api/v1/objects', refused: null },
  { label: 'Заявки', route: 'leads', path: '/api/v1/leads', refused: null },
  { label: 'Сделки', route: 'deals', path: '/api/v1/deals', refused: null },
  { label: 'Задачи', route: 'tasks', path: '/api/v1/tasks', refused: null },
  { label: 'Клиенты', route: 'clients', path: '/api/v1/clients', refused: null },
  { label: 'Звонки', route: 'calls', path: '/api/v1/calls', refused: null },
  { label: 'Аналитика', route: 'analytics', path: '/api/v1/analytics', refused: null },
  { label: 'Команда', route: 'team', path: '/api/v1/team/members', refused: 'Сотрудники: Просмотр' },
  { label: 'Офисы', route: 'offices', path: '/api/v1/offices', refused: 'Офисы: Просмотр' },
  { label: 'Роли', route: 'roles', path: '/api/v1/roles', refused: 'Роли: Просмотр' },
  { label: 'Фиды', route: 'feeds', path: '/api/v1/feeds', refused: 'Выгрузка: Просмотр' },
  { label: 'Настройки', route: 'settings', path: '/api/v1/settings/agency', refused: 'Настройки: Просмотр' },
  { label: 'Тариф', route: 'billing', path: '/api/v1/billing/plans', refused: 'Биллинг: Просмотр' },
];

interface Shown {
  errors: string[];
  spinners: number;
  /** Cards that show nothing at all: no text, no picture, no control. */
  blankCards: number;
  text: string;
}

/** What the screen shows now: its error lines, spinners and blank cards. */
function shown(): Promise<Shown> {
  return e2e.app.session.execute<Shown>(
    `const visible = (el) => el.getClientRects().length > 0;
     const main = document.querySelector('main') || document.body;
     const cards = [...main.querySelectorAll('.card')].filter(visible);
     return {
       errors: [...main.querySelectorAll('.error')].filter(visible).map((el) => el.innerText.trim()),
       spinners: [...main.querySelectorAll('.spinner')].filter(visible).length,
       blankCards: cards.filter((c) => c.innerText.trim() === '' && !c.querySelector('img, svg, input, select, button, canvas')).length,
       text: main.innerText.trim(),
     };`,
  );
}

/**
 * Opens the screen from the sidebar (unless it is the one shown, loaded after
 * `shownSince`) and waits until its answer came and the page settled on it.
 */
async function open(screen: Screen, shownSince = 0): Promise<Shown> {
  let since = shownSince;
  if ((await e2e.page.hash()) !== `#/${screen.route}`) {
    since = await e2e.server.mark();
    await e2e.page.click({ css: 'nav .navlink', text: screen.label });
    await e2e.page.waitForHash(`#/${screen.route}`);
  }
  await e2e.page.waitUntil(`the answer of ${screen.path}`, async () =>
    (await e2e.server.log({ since, path: screen.path })).some((entry) => entry.method === 'GET'),
  );
  return e2e.page.waitUntil(`${screen.route} without a spinner`, async () => {
    const now = await shown();
    return now.spinners === 0 && (now.errors.length > 0 || screen.refused === null) ? now : null;
  });
}

async function everyScreen(account: { email: string; password: string }, name: string): Promise<void> {
  const signedIn = await e2e.server.mark();
  await e2e.signIn(account);
  for (const screen of SCREENS) {
    const now = await open(screen, signedIn);
    const where = `${name} on ${screen.route}`;
    assert.equal(now.spinners, 0, `${where}: a spinner is left`);
    // A card may stay empty under the refusal (the roles list does), never without a word.
    if (now.errors.length === 0) assert.equal(now.blankCards, 0, `${where}: a card shows nothing`);
    if (screen.refused === null) {
      assert.deepEqual(now.errors, [], `${where}: ${now.errors.join(' | ')}`);
    } else {
      assert.deepEqual(now.errors, [refusal(screen.refused)], where);
      await e2e.screenshot(`refused-${name}-${screen.route}`);
    }
  }
  await e2e.signOut();
}

e2e.test('the agent reads the working screens and meets the refusal of two admin screens', async (page) => {
  await e2e.signIn(AGENT);
  const since = await e2e.server.mark();
  for (const screen of SCREENS.filter((s) => s.route === 'roles' || s.route === 'settings')) {
    const now = await open(screen);
    assert.deepEqual(now.errors, [refusal(screen.refused ?? '')]);
    assert.equal(now.spinners, 0);
  }
  const refused = (await e2e.server.log({ since })).filter((entry) => entry.status === 403).map((entry) => entry.path);
  assert.ok(refused.includes('/api/v1/roles'), `${refused}`);
  assert.ok(refused.includes('/api/v1/settings/agency'), `${refused}`);
  // The sentence stays where a user reads it, and the frame is still there to leave by.
  await page.find({ css: 'nav .navlink', text: 'Заявки' });
  await e2e.signOut();
});

e2e.test('every screen as the agent: one sentence where refused, no spinner, nothing blank', async () => {
  await everyScreen(AGENT, 'agent');
});

e2e.test('every screen as the viewer: one sentence where refused, no spinner, nothing blank', async () => {
  await everyScreen(VIEWER, 'viewer');
});
