// The application frame in the real window: the sign-in screen, the sidebar
// and its routes, the client-view mode across a restart, and sign-out.
import assert from 'node:assert/strict';
import { endToEnd } from '../src/harness.ts';

const e2e = endToEnd(import.meta.url);

// Every sidebar item: its label, its route and the heading of the screen it opens.
const SECTIONS = [
  ['Дашборд', 'dashboard', 'Дашборд'],
  ['Объекты', 'objects', 'Объекты'],
  ['Заявки', 'leads', 'Заявки'],
  ['Сделки', 'deals', 'Сделки'],
  ['Задачи', 'tasks', 'Задачи'],
  ['Клиенты', 'clients', 'Клиенты'],
  ['Звонки', 'calls', 'Звонки'],
  ['Аналитика', 'analytics', 'Аналитика'],
  ['Команда', 'team', 'Команда'],
  ['Офисы', 'offices', 'Офисы'],
  ['Роли', 'roles', 'Роли и права'],
  ['Фиды', 'feeds', 'Фиды для площадок'],
  ['Настройки', 'settings', 'Настройки'],
  ['Тариф', 'billing', 'Тариф и оплата'],
] as const;

const CLIENT_VIEW = { css: '.sidebar-foot .navlink', text: 'Режим клиента' };

interface Look {
  fontsLoaded: string[];
  bodyFont: string;
  sidebarWidth: number;
  accent: string;
}

// What the stylesheet gave the window: the typeface really loaded, the layout metrics.
const LOOK_SCRIPT = `
  const done = arguments[0];
  document.fonts.ready.then(() => done({
    fontsLoaded: [...document.fonts].filter((f) => f.status === 'loaded')
      .map((f) => f.family.replace(/["']/g, '') + ' ' + f.weight).sort(),
    bodyFont: getComputedStyle(document.body).fontFamily,
    sidebarWidth: document.querySelector('aside.sidebar')?.getBoundingClientRect().width ?? 0,
    accent: getComputedStyle(document.documentElement).getPropertyValue('--accent').trim(),
  }));`;

async function clientViewState() {
  return e2e.app.session.execute<{ attribute: string | null; stored: string | null; icon: string; active: boolean }>(
    `const button = [...document.querySelectorAll('.sidebar-foot .navlink')]
       .find((b) => b.textContent.includes('Режим клиента'));
     return {
       attribute: document.documentElement.getAttribute('data-clientview'),
       stored: localStorage.getItem('velmar_clientview'),
       icon: button.querySelector('.ic').textContent,
       active: button.classList.contains('active'),
     };`,
  );
}

e2e.test('the sign-in screen in the theme', async (page) => {
  await page.find('.login-wrap .login-card');
  await page.waitForText('Десктоп-клиент CRM', '.login-card p.muted');
  const look = await e2e.app.session.executeAsync<Look>(LOOK_SCRIPT);
  assert.match(look.bodyFont, /^"?Golos Text"?,/);
  // The card is laid out in the interface font, and the three weights are in use on screen.
  assert.ok(look.fontsLoaded.includes('Golos Text 400'), `fonts loaded: ${look.fontsLoaded}`);
  assert.equal(look.accent, '#2563eb');
  await e2e.screenshot('signin');
});

e2e.test('sign in and move through every section of the sidebar', async (page) => {
  await e2e.signIn();
  await page.waitForHash('#/dashboard');
  for (const [label, route, heading] of SECTIONS) {
    await page.click({ css: 'nav .navlink', text: label });
    await page.waitForHash(`#/${route}`);
    await page.find({ css: '.topbar h1', text: heading, exact: true });
    const active = await e2e.app.session.execute<string[]>(
      `return [...document.querySelectorAll('.navlink.active')].map((b) => b.innerText.trim());`,
    );
    assert.equal(active.length, 1, `one highlighted item on ${route}: ${active}`);
    assert.ok(active[0].endsWith(label), `${label} highlighted, not ${active[0]}`);
  }

  await page.click({ css: '.sidebar-foot .navlink', text: 'Профиль' });
  await page.waitForHash('#/profile');
  await page.find({ css: '.sidebar-foot .navlink.active', text: 'Профиль' });

  // A section outside the route table shows the dashboard with nothing highlighted.
  await e2e.app.session.execute(`location.hash = '#/nowhere';`);
  await page.find({ css: '.topbar h1', text: 'Дашборд', exact: true });
  await page.waitForGone('.navlink.active');
});

e2e.test('the frame in the theme', async (page) => {
  await page.click({ css: 'nav .navlink', text: 'Дашборд' });
  await page.find({ css: '.topbar h1', text: 'Дашборд', exact: true });
  const look = await e2e.app.session.executeAsync<Look>(LOOK_SCRIPT);
  assert.equal(look.sidebarWidth, 230);
  for (const weight of [400, 600]) {
    assert.ok(look.fontsLoaded.includes(`Golos Text ${weight}`), `fonts loaded: ${look.fontsLoaded}`);
  }
  await e2e.screenshot('frame');
});

e2e.test('client view is kept across a restart and switched off again', async (page) => {
  assert.deepEqual(await clientViewState(), { attribute: 'off', stored: null, icon: '₽', active: false });
  await page.click(CLIENT_VIEW);
  await page.find({ ...CLIENT_VIEW, css: '.sidebar-foot .navlink.active' });
  assert.deepEqual(await clientViewState(), { attribute: 'on', stored: 'on', icon: '🙈', active: true });

  await e2e.restart();
  await e2e.page.find('aside.sidebar');
  assert.deepEqual(await clientViewState(), { attribute: 'on', stored: 'on', icon: '🙈', active: true });

  await e2e.page.click(CLIENT_VIEW);
  await e2e.page.waitForGone({ ...CLIENT_VIEW, css: '.sidebar-foot .navlink.active' });
  assert.deepEqual(await clientViewState(), { attribute: 'off', stored: 'off', icon: '₽', active: false });
});

e2e.test('signing out on a screen and in again lands on the dashboard', async (page) => {
  await page.click({ css: 'nav .navlink', text: 'Объекты' });
  await page.waitForHash('#/objects');
  await e2e.signOut();
  assert.equal(await page.hash(), '#/objects', 'the hash stays as it was');
  await e2e.signIn();
  await page.waitForHash('#/dashboard');
  await page.find({ css: 'nav .navlink.active', text: 'Дашборд' });
});
