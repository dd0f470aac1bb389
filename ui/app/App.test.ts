import { render, screen, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred, emitHostEvent, installFakeHost, type FakeHost } from '../foundation/testing/fakeHost';
import { probeLog } from '../foundation/testing/probeLog';
import App from './App.svelte';

// The object card and the offices are probes here, to see each screen being created and destroyed.
vi.mock('./screens', async (importOriginal) => {
  const original = await importOriginal<typeof import('./screens')>();
  const { default: ProbeScreen } = await import('../foundation/testing/ProbeScreen.svelte');
  return { SCREENS: { ...original.SCREENS, object: ProbeScreen, offices: ProbeScreen } };
});

let host: FakeHost;

beforeEach(() => {
  host = installFakeHost({ auth_status: () => true, login: () => null, logout: () => null });
  window.location.hash = '';
  window.localStorage.clear();
  document.documentElement.removeAttribute('data-clientview');
  probeLog.length = 0;
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const heading = () => screen.getByRole('heading', { level: 1 });
const navButton = (name: string) => screen.getByRole('button', { name: new RegExp(name) });
const activeLinks = () => [...document.querySelectorAll('.navlink.active')].map((b) => b.textContent?.trim());

async function go(hash: string): Promise<void> {
  window.location.hash = hash;
  await vi.waitFor(() => expect(window.location.hash).toBe(hash === '' ? '' : hash));
  await new Promise((resolve) => setTimeout(resolve, 0));
}

async function startSignedIn(): Promise<ReturnType<typeof userEvent.setup>> {
  render(App);
  await screen.findByRole('navigation');
  return userEvent.setup();
}

describe('start-up', () => {
  it('shows a spinner while asking the host, then the application', async () => {
    render(App);
    expect(document.querySelector('.center > .spinner')).not.toBeNull();
    await screen.findByRole('navigation');
    expect(host.callsOf('auth_status')).toHaveLength(1);
  });

  it.each([
    ['answers false', () => false],
    ['fails', () => Promise.reject(new Error('Сбой связки ключей'))],
  ])('shows the sign-in screen when auth_status %s', async (_, answer) => {
    host.on('auth_status', answer);
    render(App);
    expect(await screen.findByLabelText('Email')).toBeInTheDocument();
    expect(screen.queryByRole('navigation')).toBeNull();
  });
});

// auth_status answers once the password store has given the stored sign-in;
// a store that never answers must not keep the spinner up for good.
describe('a password store that does not answer', () => {
  const SILENT = 'Хранилище паролей не отвечает, сохранённый вход не прочитан. Войдите снова.';
  const spinner = () => document.querySelector('.center > .spinner');

  async function startSilent(): Promise<ReturnType<typeof deferred<boolean>>> {
    vi.useFakeTimers();
    const status = deferred<boolean>();
    host.on('auth_status', () => status.promise);
    render(App);
    await vi.advanceTimersByTimeAsync(9_900);
    expect(spinner()).not.toBeNull();
    await vi.advanceTimersByTimeAsync(100);
    expect(spinner()).toBeNull();
    expect(screen.getByLabelText('Email')).toBeInTheDocument();
    expect(document.querySelector('.login-card .error')).toHaveTextContent(SILENT);
    return status;
  }

  it('shows the sign-in screen with a sentence after 10 s; a pair read later signs in', async () => {
    const status = await startSilent();
    status.resolve(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(screen.getByRole('navigation')).toBeInTheDocument();
    expect(screen.queryByLabelText('Email')).toBeNull();
  });

  it('keeps the sign-in screen, without the sentence, when the store finds no pair', async () => {
    const status = await startSilent();
    await userEvent.setup({ advanceTimers: vi.advanceTimersByTime }).type(screen.getByLabelText('Email'), 'a@b.ru');
    status.resolve(false);
    await vi.advanceTimersByTimeAsync(0);
    expect(screen.getByLabelText('Email')).toHaveValue('a@b.ru');
    expect(document.querySelector('.login-card .error')).toBeNull();
  });

  it('a late answer does not undo a sign-in made meanwhile', async () => {
    const status = await startSilent();
    const user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
    await user.type(screen.getByLabelText('Email'), 'agent@velmar.ru');
    await user.type(screen.getByLabelText('Пароль'), 'pw{Enter}');
    await vi.advanceTimersByTimeAsync(0);
    expect(screen.getByRole('navigation')).toBeInTheDocument();
    status.resolve(false);
    await vi.advanceTimersByTimeAsync(0);
    expect(screen.getByRole('navigation')).toBeInTheDocument();
  });
});

describe('sidebar', () => {
  it('lists the four groups with their items and icons, then the foot buttons', async () => {
    await startSignedIn();
    const nav = screen.getByRole('navigation');
    const headings = [...nav.querySelectorAll('.nav-group')].map((g) => g.textContent);
    expect(headings).toEqual(['Основное', 'Клиенты', 'Аналитика', 'Агентство']);
    const items = [...nav.querySelectorAll('.navlink')].map((b) => [b.querySelector('.ic')?.textContent, b.textContent]);
    expect(items).toEqual([
      ['▦', '▦Дашборд'],
      ['🏠', '🏠Объекты'],
      ['📨', '📨Заявки'],
      ['🤝', '🤝Сделки'],
      ['✓', '✓Задачи'],
      ['👥', '👥Клиенты'],
      ['📞', '📞Звонки'],
      ['📊', '📊Аналитика'],
      ['🧑‍💼', '🧑‍💼Команда'],
      ['🏢', '🏢Офисы'],
      ['🔑', '🔑Роли'],
      ['📡', '📡Фиды'],
      ['⚙️', '⚙️Настройки'],
      ['💳', '💳Тариф'],
    ]);
    const foot = [...document.querySelectorAll('.sidebar-foot .navlink')].map((b) => b.textContent?.trim());
    expect(foot).toEqual(['₽Режим клиента', '👤Профиль', '⏻Выйти']);
    expect(document.querySelector('.brand img.brand-logo')).toHaveAttribute('src', '/logo.svg');
  });

  it('navigates to an item on click and highlights it', async () => {
    const user = await startSignedIn();
    await user.click(navButton('Звонки'));
    expect(window.location.hash).toBe('#/calls');
    await vi.waitFor(() => expect(heading()).toHaveTextContent('Звонки'));
    expect(activeLinks()).toEqual(['📞Звонки']);
    await user.click(navButton('Профиль'));
    expect(window.location.hash).toBe('#/profile');
    await vi.waitFor(() => expect(activeLinks()).toEqual(['👤Профиль']));
  });
});

describe('route table', () => {
  it.each([
    ['', 'Дашборд', ['▦Дашборд']],
    ['#/', 'Дашборд', ['▦Дашборд']],
    ['#/dashboard', 'Дашборд', ['▦Дашборд']],
    ['#/nowhere/5', 'Дашборд', []],
    ['#/objects', 'Объекты', ['🏠Объекты']],
    ['#/objects/new', 'Проба новый', ['🏠Объекты']],
    ['#/objects/12', 'Проба 12', ['🏠Объекты']],
    ['#/objects//12/', 'Проба 12', ['🏠Объекты']],
    ['#/leads', 'Заявки', ['📨Заявки']],
    ['#/leads/4', 'Заявка', ['📨Заявки']],
    ['#/clients/9', 'Клиент', ['👥Клиенты']],
    ['#/tasks/5', 'Задачи', ['✓Задачи']],
    ['#/billing/return', 'Тариф', ['💳Тариф']],
    ['#/profile', 'Профиль', ['👤Профиль']],
  ])('%j shows %j', async (hash, title, active) => {
    await go(hash);
    await startSignedIn();
    expect(heading()).toHaveTextContent(title);
    expect(activeLinks()).toEqual(active);
  });

  it('creates the screen afresh on every route change, even between two cards', async () => {
    await go('#/objects/1');
    await startSignedIn();
    await go('#/objects/2');
    await vi.waitFor(() => expect(heading()).toHaveTextContent('Проба 2'));
    await go('#/tasks');
    await vi.waitFor(() => expect(heading()).toHaveTextContent('Задачи'));
    expect(probeLog.filter((entry) => entry.startsWith('mount'))).toEqual(['mount 1', 'mount 2']);
    expect(probeLog.filter((entry) => entry === 'destroy')).toHaveLength(2);
  });
});

describe('shortcuts', () => {
  const mounts = () => probeLog.filter((entry) => entry.startsWith('mount')).length;

  it('reload the screen by F5, Ctrl+R or a click on its active section; F5 waits while a text field has focus', async () => {
    await go('#/offices');
    const user = await startSignedIn();
    expect(mounts()).toBe(1);

    await user.keyboard('{F5}');
    await vi.waitFor(() => expect(mounts()).toBe(2));
    await user.click(navButton('Офисы'));
    await vi.waitFor(() => expect(mounts()).toBe(3));
    expect(window.location.hash).toBe('#/offices');

    const field = document.createElement('input');
    document.body.append(field);
    field.focus();
    await user.keyboard('{F5}');
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(mounts()).toBe(3);
    await user.keyboard('{Control>}r{/Control}');
    await vi.waitFor(() => expect(mounts()).toBe(4));
    field.remove();
  });

  it('a click on the section of a card shown goes to its list', async () => {
    await go('#/objects/1');
    const user = await startSignedIn();
    await user.click(navButton('Объекты'));
    await vi.waitFor(() => expect(window.location.hash).toBe('#/objects'));
    expect(mounts()).toBe(1);
  });

  it('open the sections by Ctrl+digit, named in the tooltips, and list themselves on Ctrl+/', async () => {
    const user = await startSignedIn();
    expect(navButton('Заявки')).toHaveAttribute('title', 'Ctrl+3');
    expect(navButton('Команда')).toHaveAttribute('title', 'Ctrl+9');
    expect(navButton('Офисы')).not.toHaveAttribute('title');

    await user.keyboard('{Control>}3{/Control}');
    await vi.waitFor(() => expect(window.location.hash).toBe('#/leads'));
    await user.keyboard('{Control>}/{/Control}');
    const help = screen.getByRole('dialog', { name: 'Сочетания клавиш' });
    expect(within(help).getByText('Ctrl+1 … Ctrl+9')).toBeInTheDocument();
    // A dialog keeps the keys: no section changes behind it.
    await user.keyboard('{Control>}5{/Control}');
    expect(window.location.hash).toBe('#/leads');
    await user.click(within(help).getByRole('button', { name: 'Закрыть' }));
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('client view', () => {
  it('toggles, stores its value and marks the root element', async () => {
    const user = await startSignedIn();
    const root = document.documentElement;
    expect(root).toHaveAttribute('data-clientview', 'off');
    const toggle = navButton('Режим клиента');
    expect(toggle).toHaveAttribute('title', 'Скрыть себестоимость (цену собственника) при показе экрана клиенту');

    await user.click(toggle);
    expect(window.localStorage.getItem('velmar_clientview')).toBe('on');
    expect(root).toHaveAttribute('data-clientview', 'on');
    expect(toggle).toHaveClass('active');
    expect(toggle.querySelector('.ic')).toHaveTextContent('🙈');

    await user.click(toggle);
    expect(window.localStorage.getItem('velmar_clientview')).toBe('off');
    expect(root).toHaveAttribute('data-clientview', 'off');
    expect(toggle).not.toHaveClass('active');
    expect(toggle.querySelector('.ic')).toHaveTextContent('₽');
  });

  it.each([
    ['on', 'on', '🙈'],
    ['off', 'off', '₽'],
    ['yes', 'off', '₽'],
  ])('starts from the stored value %j', async (stored, shown, icon) => {
    window.localStorage.setItem('velmar_clientview', stored);
    await startSignedIn();
    expect(document.documentElement).toHaveAttribute('data-clientview', shown);
    expect(navButton('Режим клиента').querySelector('.ic')).toHaveTextContent(icon);
  });

  it('works for the run when storage fails', async () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('storage unavailable');
    });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('storage unavailable');
    });
    const user = await startSignedIn();
    expect(document.documentElement).toHaveAttribute('data-clientview', 'off');
    await user.click(navButton('Режим клиента'));
    expect(document.documentElement).toHaveAttribute('data-clientview', 'on');
  });
});

describe('sign-in and sign-out', () => {
  it('signing in from the sign-in screen lands on the dashboard', async () => {
    host.on('auth_status', () => false);
    await go('#/objects/7');
    render(App);
    const user = userEvent.setup();
    await user.type(await screen.findByLabelText('Email'), 'agent@velmar.ru');
    await user.type(screen.getByLabelText('Пароль'), 'pw{Enter}');
    await screen.findByRole('navigation');
    expect(window.location.hash).toBe('#/dashboard');
    await vi.waitFor(() => expect(heading()).toHaveTextContent('Дашборд'));
    // Created once: the route's change arriving later does not create it again.
    await new Promise((resolve) => setTimeout(resolve, 50));
    const dashboards = host.callsOf('api_request').filter((call) => call.args.path === '/api/v1/dashboard');
    expect(dashboards).toHaveLength(1);
  });

  it('signs out to the sign-in screen, keeping client view and the hash; the next sign-in lands on the dashboard', async () => {
    await go('#/calls');
    const user = await startSignedIn();
    await user.click(navButton('Режим клиента'));
    await user.click(navButton('Выйти'));
    expect(await screen.findByLabelText('Email')).toHaveValue('');
    expect(host.callsOf('logout')).toHaveLength(1);
    expect(window.location.hash).toBe('#/calls');
    expect(document.documentElement).toHaveAttribute('data-clientview', 'on');

    await user.type(screen.getByLabelText('Email'), 'agent@velmar.ru');
    await user.type(screen.getByLabelText('Пароль'), 'pw{Enter}');
    await screen.findByRole('navigation');
    expect(window.location.hash).toBe('#/dashboard');
    expect(navButton('Режим клиента')).toHaveClass('active');
  });

  it('stays in the application when the host fails to sign out', async () => {
    host.on('logout', () => {
      throw new Error('Ошибка выхода');
    });
    const user = await startSignedIn();
    await user.click(navButton('Выйти'));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(screen.getByRole('navigation')).toBeInTheDocument();
    expect(screen.queryByLabelText('Email')).toBeNull();
    within(screen.getByRole('navigation')).getByText('Дашборд');
  });
});

describe('connection bar', () => {
  it('shows above the screen while the host says the server is away; "Повторить" probes; the answer hides it', async () => {
    host.on('api_request', () => Promise.reject(new Error('сеть: Could not connect to server')));
    const user = await startSignedIn();
    await go('#/tasks/5');
    expect(screen.queryByRole('status')).toBeNull();

    emitHostEvent('connection', { online: false });
    const bar = await screen.findByRole('status');
    expect(bar).toHaveTextContent('Нет связи с сервером');
    expect(bar.nextElementSibling).toBe(document.querySelector('main.main'));
    const before = host.callsOf('api_request').length;
    await user.click(within(bar).getByRole('button', { name: 'Повторить' }));
    await vi.waitFor(() => expect(host.callsOf('api_request').length).toBe(before + 1));
    expect(host.callsOf('api_request').at(-1)?.args).toMatchObject({ method: 'GET', path: '/api/v1/team' });

    emitHostEvent('connection', { online: true });
    await vi.waitFor(() => expect(screen.queryByText('Нет связи с сервером')).toBeNull());
  });
});

describe('links from outside', () => {
  /** The host's pending link: handed over once, as the host does. */
  function pendingLinks(...links: string[]): void {
    host.on('take_link', () => links.shift() ?? null);
  }
  const linkError = () => document.querySelector('.link-notice')?.textContent?.trim() ?? '';

  it('a start with a link opens its screen instead of the last route', async () => {
    pendingLinks('velmar-crm://objects/7');
    await go('#/calls');
    await startSignedIn();
    expect(window.location.hash).toBe('#/objects/7');
    await vi.waitFor(() => expect(heading()).toHaveTextContent('Проба 7'));
    expect(probeLog.filter((entry) => entry.startsWith('mount'))).toEqual(['mount 7']);
  });

  it('a signed-out start signs in first, then goes where the link leads', async () => {
    host.on('auth_status', () => false);
    pendingLinks('velmar-crm://leads/5');
    render(App);
    const user = userEvent.setup();
    await user.type(await screen.findByLabelText('Email'), 'agent@velmar.ru');
    await user.type(screen.getByLabelText('Пароль'), 'pw{Enter}');
    await screen.findByRole('navigation');
    expect(window.location.hash).toBe('#/leads/5');
    expect(host.callsOf('take_link')).toHaveLength(1);
  });

  it('a link while running navigates the same window', async () => {
    pendingLinks();
    await startSignedIn();
    pendingLinks('velmar-crm://objects/3');
    emitHostEvent('link', {});
    await vi.waitFor(() => expect(window.location.hash).toBe('#/objects/3'));
    pendingLinks('velmar-crm://tasks');
    emitHostEvent('link', {});
    await vi.waitFor(() => expect(heading()).toHaveTextContent('Задачи'));
  });

  it.each([
    ['from another screen', '#/calls'],
    ['already on the dashboard', '#/dashboard'],
  ])('a link that leads nowhere opens the dashboard with a sentence (%s)', async (_, start) => {
    pendingLinks('velmar-crm://leads/abc');
    await go(start);
    const user = await startSignedIn();
    await vi.waitFor(() => expect(heading()).toHaveTextContent('Дашборд'));
    await vi.waitFor(() =>
      expect(linkError()).toBe(
        'Ссылка «velmar-crm://leads/abc» не ведёт ни на один экран программы, открыт дашборд.',
      ),
    );
    await user.click(navButton('Задачи'));
    await vi.waitFor(() => expect(heading()).toHaveTextContent('Задачи'));
    expect(linkError()).toBe('');
    await user.click(navButton('Дашборд'));
    await vi.waitFor(() => expect(heading()).toHaveTextContent('Дашборд'));
    expect(linkError()).toBe('');
  });

  it('tells the host the notification choice once signed in, never before', async () => {
    host.on('auth_status', () => false);
    host.on('set_notifications', () => null);
    window.localStorage.setItem('velmar_notifications', 'off');
    render(App);
    const user = userEvent.setup();
    await user.type(await screen.findByLabelText('Email'), 'agent@velmar.ru');
    expect(host.callsOf('set_notifications')).toHaveLength(0);
    await user.type(screen.getByLabelText('Пароль'), 'pw{Enter}');
    await screen.findByRole('navigation');
    await vi.waitFor(() => expect(host.callsOf('set_notifications').map((call) => call.args)).toEqual([{ on: false }]));
  });

  it('a link while signed out waits for the sign-in', async () => {
    host.on('auth_status', () => false);
    pendingLinks();
    render(App);
    await screen.findByLabelText('Email');
    pendingLinks('velmar-crm://clients/9');
    emitHostEvent('link', {});
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(host.callsOf('take_link')).toHaveLength(0);
    const user = userEvent.setup();
    await user.type(screen.getByLabelText('Email'), 'agent@velmar.ru');
    await user.type(screen.getByLabelText('Пароль'), 'pw{Enter}');
    await vi.waitFor(() => expect(window.location.hash).toBe('#/clients/9'));
  });
});
