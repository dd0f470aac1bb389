import { describe, expect, it } from 'vitest';
import { deferred, installFakeHost } from '../testing/fakeHost';
import { TEAM_PATH, loadMembers } from '../members/members';
import { APP_WIDE, api } from './api';
import { isCancelled } from './host';
import { beginScreenLifetime } from './loadSignal';
import { PagedList } from './pagedList.svelte';
import { ScreenState } from './screen.svelte';

describe('ScreenState.load', () => {
  it('keeps only the newest answer when loads overlap', async () => {
    const screen = new ScreenState();
    const page2 = deferred<string>();
    const page3 = deferred<string>();
    const shown: string[] = [];
    const second = screen.load(() => page2.promise, (rows) => shown.push(rows));
    const third = screen.load(() => page3.promise, (rows) => shown.push(rows));
    page3.resolve('page 3');
    await third;
    expect(screen.loading).toBe(false);
    page2.resolve('page 2');
    await second;
    expect(shown).toEqual(['page 3']);
    expect(screen.loading).toBe(false);
  });

  it('a superseded failure neither shows its error nor ends the newer loading', async () => {
    const screen = new ScreenState();
    const old = deferred<string>();
    const fresh = deferred<string>();
    const first = screen.load(() => old.promise, () => {});
    screen.load(() => fresh.promise, () => {});
    old.reject(new Error('Ошибка 502'));
    await first;
    expect(screen.error).toBe('');
    expect(screen.loading).toBe(true);
  });

  it('clears the error when a load begins and shows a failure unchanged', async () => {
    const screen = new ScreenState();
    screen.error = 'старая ошибка';
    const failing = deferred<string>();
    const load = screen.load(() => failing.promise, () => {});
    expect(screen.error).toBe('');
    expect(screen.loading).toBe(true);
    failing.reject(new Error('Нет соединения с сервером'));
    await load;
    expect(screen.error).toBe('Нет соединения с сервером');
    expect(screen.loading).toBe(false);
  });

  it('ignores answers that arrive after the screen went away', async () => {
    const screen = new ScreenState();
    const late = deferred<string>();
    const shown: string[] = [];
    const load = screen.load(() => late.promise, (rows) => shown.push(rows));
    screen.dispose();
    late.resolve('rows');
    await load;
    expect(shown).toEqual([]);
  });
});

describe('ScreenState.act', () => {
  it.each([
    [async () => {}, '', true, ''],
    [async () => Promise.reject(new Error('Доступ запрещён')), '', false, 'Доступ запрещён'],
    [async () => Promise.reject(new Error('Доступ запрещён')), 'Не удалось сохранить: ', false, 'Не удалось сохранить: Доступ запрещён'],
  ])('%#: reports success and puts a failure in the error line', async (operation, prefix, ok, error) => {
    const screen = new ScreenState();
    screen.error = 'прежняя';
    await expect(screen.act(operation, prefix)).resolves.toBe(ok);
    expect(screen.error).toBe(error);
  });
});

describe('ScreenState.act options', () => {
  it('sets the success line only after success and can keep the error line', async () => {
    const screen = new ScreenState();
    screen.error = 'прежняя';
    await screen.act(async () => {}, { success: 'Сохранено', clearError: false });
    expect(screen).toMatchObject({ error: 'прежняя', success: 'Сохранено' });
    screen.success = '';
    await screen.act(async () => Promise.reject(new Error('Ошибка 500')), { success: 'Сохранено' });
    expect(screen).toMatchObject({ error: 'Ошибка 500', success: '' });
  });

  it('reports nothing once the screen went away', async () => {
    const screen = new ScreenState();
    const late = deferred<void>();
    const act = screen.act(() => late.promise);
    screen.dispose();
    late.reject(new Error('Ошибка 500'));
    await expect(act).resolves.toBe(false);
    expect(screen.error).toBe('');
  });
});

describe('ScreenState.actFor', () => {
  it.each([
    ['an answer', async () => ({ id: 7 }), { id: 7 }, ''],
    ['an empty answer', async () => null, null, ''],
    ['a failure', async () => Promise.reject(new Error('Ошибка 500')), undefined, 'Ошибка 500'],
  ])('gives the answer or undefined: %s', async (_, operation, answer, error) => {
    const screen = new ScreenState();
    await expect(screen.actFor(operation)).resolves.toEqual(answer);
    expect(screen.error).toBe(error);
  });

  it('gives undefined for an answer that arrives after the screen went away', async () => {
    const screen = new ScreenState();
    const late = deferred<{ id: number }>();
    const act = screen.actFor(() => late.promise, { success: 'Создано' });
    screen.dispose();
    late.resolve({ id: 7 });
    await expect(act).resolves.toBeUndefined();
    expect(screen.success).toBe('');
  });
});

describe('ScreenState.refresh', () => {
  it('keeps the newest answer per part, independently of other parts', async () => {
    const screen = new ScreenState();
    const oldPhotos = deferred<string>();
    const newPhotos = deferred<string>();
    const comments = deferred<string>();
    const shown: string[] = [];
    const first = screen.refresh('photos', () => oldPhotos.promise, (v) => shown.push(v));
    const second = screen.refresh('photos', () => newPhotos.promise, (v) => shown.push(v));
    const other = screen.refresh('comments', () => comments.promise, (v) => shown.push(v));
    newPhotos.resolve('new photos');
    comments.resolve('comments');
    await Promise.all([second, other]);
    oldPhotos.resolve('old photos');
    await first;
    expect(shown).toEqual(['new photos', 'comments']);
    expect(screen.loading).toBe(true); // a part's reload never touches the spinner
  });

  it.each([
    [false, 'Ошибка 502'],
    [true, ''],
  ])('quiet=%s: a failure shows %j and the part keeps what it had', async (quiet, error) => {
    const screen = new ScreenState();
    const shown: string[] = [];
    await screen.refresh('photos', async () => Promise.reject(new Error('Ошибка 502')), (v: string) => shown.push(v), quiet);
    expect(shown).toEqual([]);
    expect(screen.error).toBe(error);
  });
});

describe('ScreenState.quietly', () => {
  it.each([
    ['an answer', async () => 'ok', false, 'ok'],
    ['a failure', async () => Promise.reject(new Error('x')), false, undefined],
    ['an answer after the screen went away', async () => 'ok', true, undefined],
  ])('%s', async (_name, request, disposed, expected) => {
    const screen = new ScreenState();
    const pending = screen.quietly(request);
    if (disposed) screen.dispose();
    await expect(pending).resolves.toBe(expected);
    expect(screen.error).toBe('');
  });
});

describe('ScreenState cancels GETs nobody waits for', () => {
  // The host holds every GET; each names itself with a requestId.
  function heldHost() {
    const host = installFakeHost({
      api_request: () => new Promise(() => {}),
      cancel_request: () => null,
    });
    const requestIds = (method: string) =>
      host.callsOf('api_request')
        .filter((call) => call.args.method === method)
        .map((call) => call.args.requestId);
    const cancelled = () => host.callsOf('cancel_request').map((call) => call.args.requestId);
    return { host, requestIds, cancelled };
  }

  it.each([
    ['load', (screen: ScreenState) => void screen.load(() => api.get('/api/v1/objects'), () => {})],
    ['refresh', (screen: ScreenState) => void screen.refresh('photos', () => api.get('/api/v1/photos'), () => {})],
    ['quietly', (screen: ScreenState) => void screen.quietly(() => api.get('/api/v1/offices'))],
  ])('a %s in flight is cancelled when the screen goes away, with no error shown', async (_, start) => {
    const { requestIds, cancelled } = heldHost();
    const screen = new ScreenState();
    start(screen);
    await Promise.resolve();
    expect(cancelled()).toEqual([]);
    screen.dispose();
    await Promise.resolve();
    expect(requestIds('GET')).toHaveLength(1);
    expect(cancelled()).toEqual(requestIds('GET'));
    expect(screen.error).toBe('');
  });

  it('a superseded list load is cancelled, the newest is not', async () => {
    const { requestIds, cancelled } = heldHost();
    const screen = new ScreenState();
    const list = new PagedList<unknown>(screen, (page) => `/api/v1/objects?page=${page}`);
    list.toPage(2);
    list.toPage(3);
    await Promise.resolve();
    const [older, newer] = requestIds('GET');
    expect(cancelled()).toEqual([older]);
    expect(newer).toBeDefined();
    expect(screen.error).toBe('');
  });

  it('a write survives leaving its screen', async () => {
    const { host, cancelled } = heldHost();
    const save = deferred<unknown>();
    host.on('api_request', (args) => (args.method === 'POST' ? save.promise : new Promise(() => {})));
    const screen = new ScreenState();
    const saving = screen.act(() => api.post('/api/v1/objects', { title: 'Дом' }));
    screen.dispose();
    await Promise.resolve();
    expect(cancelled()).toEqual([]);
    expect(host.callsOf('api_request')[0]!.args.requestId).toBeUndefined();
    save.resolve({ id: 1 });
    expect(await saving).toBe(false); // done, though the screen is gone
  });
});

describe('the GETs of a screen end with its lifetime', () => {
  // The member list answers at once; every other request is held until the test ends.
  function lifetimeHost() {
    const host = installFakeHost({
      api_request: (args) => (args.path === TEAM_PATH ? [] : new Promise(() => {})),
      cancel_request: () => null,
    });
    const cancelled = () => new Set(host.callsOf('cancel_request').map((call) => call.args.requestId));
    const calls = (method: string) => host.callsOf('api_request').filter((call) => call.args.method === method);
    return { host, cancelled, calls };
  }

  it.each([
    [
      'a lookup sent beside the kit',
      (_: ScreenState) => void loadMembers().then(() => api.get('/api/v1/objects').catch(() => undefined)),
    ],
    [
      'the second step of a load, after an await',
      (screen: ScreenState) =>
        void screen.load(async () => {
          await api.get(TEAM_PATH);
          return api.get('/api/v1/team/roles');
        }, () => {}),
    ],
    ['a read inside act', (screen: ScreenState) => void screen.act(() => api.get('/api/v1/offices/1'))],
  ])('%s is cancelled when the screen is left', async (_, start) => {
    const { cancelled, calls } = lifetimeHost();
    const end = beginScreenLifetime();
    const screen = new ScreenState();
    start(screen);
    await new Promise((resolve) => setTimeout(resolve, 0));
    const held = calls('GET').filter((call) => call.args.path !== TEAM_PATH);
    expect(held).toHaveLength(1);
    screen.dispose();
    end();
    await Promise.resolve();
    expect(cancelled().has(held[0]!.args.requestId)).toBe(true);
    expect(screen.error).toBe('');
  });

  it('the next screen, created before the left one goes, keeps its GETs', async () => {
    const { cancelled, calls } = lifetimeHost();
    const endLeft = beginScreenLifetime();
    const endShown = beginScreenLifetime();
    endLeft();
    const read = api.get('/api/v1/objects').catch((err: unknown) => err);
    await Promise.resolve();
    expect(cancelled()).toEqual(new Set());
    endShown();
    await Promise.resolve();
    expect(cancelled()).toEqual(new Set([calls('GET')[0]!.args.requestId]));
    expect(isCancelled(await read)).toBe(true);
  });

  it.each(['POST', 'PUT', 'PATCH', 'DELETE'] as const)('a %s sent while a screen is shown outlives it', async (method) => {
    const { host, cancelled, calls } = lifetimeHost();
    const answer = deferred<unknown>();
    host.on('api_request', () => answer.promise);
    const end = beginScreenLifetime();
    const screen = new ScreenState();
    const write = { POST: api.post, PUT: api.put, PATCH: api.patch, DELETE: api.del }[method];
    const saving = screen.act(() => write('/api/v1/objects/1'));
    screen.dispose();
    end();
    await Promise.resolve();
    expect(calls(method)[0]!.args.requestId).toBeUndefined();
    expect(cancelled()).toEqual(new Set());
    answer.resolve({ id: 1 });
    expect(await saving).toBe(false); // done; the screen that asked is gone
  });

  it("the frame's app-wide GET outlives the screen shown", async () => {
    const { cancelled, calls } = lifetimeHost();
    const end = beginScreenLifetime();
    void api.get('/api/v1/objects', APP_WIDE);
    end();
    await Promise.resolve();
    expect(calls('GET')[0]!.args.requestId).toBeUndefined();
    expect(cancelled()).toEqual(new Set());
  });

  it.each([
    ['load', (screen: ScreenState) => screen.load(() => api.get('/api/v1/objects'), () => {})],
    ['refresh', (screen: ScreenState) => screen.refresh('photos', () => api.get('/api/v1/photos'), () => {})],
    ['quietly', (screen: ScreenState) => screen.quietly(() => api.get('/api/v1/offices'))],
  ])('a %s begun after the screen went away sends nothing', async (_, start) => {
    const { host } = lifetimeHost();
    const screen = new ScreenState();
    screen.dispose();
    await expect(start(screen)).resolves.toBeFalsy();
    expect(host.callsOf('api_request')).toEqual([]);
    expect(screen.error).toBe('');
  });
});
