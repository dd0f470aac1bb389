// Back from offline: the screens shown reload themselves quietly, keeping
// their filters and page.
import { afterEach, describe, expect, it } from 'vitest';
import { deferred } from '../testing/fakeHost';
import { fakeServer } from '../testing/fakeServer';
import { PagedList } from './pagedList.svelte';
import { reloadShownScreens, ScreenState } from './screen.svelte';

const OFFLINE = 'сеть: Could not connect to server';

describe('reloadShownScreens', () => {
  const screens: ScreenState[] = [];
  const newScreen = () => {
    const screen = new ScreenState();
    screens.push(screen);
    return screen;
  };
  afterEach(() => screens.splice(0).forEach((screen) => screen.dispose()));

  it.each([
    ['a page change failed', 'failed'],
    ['the page had loaded', 'loaded'],
  ] as const)('a list reloads its page with its filters without the spinner (%s)', async (_, before) => {
    let offline = false;
    const server = fakeServer({});
    server.route('GET /api/v1/tasks?status=Done&page=1&pageSize=20', () => ({ items: [{ id: 1 }], total: 41 }));
    server.route('GET /api/v1/tasks?status=Done&page=3&pageSize=20', () => {
      if (offline) throw new Error(OFFLINE);
      return { items: [{ id: 41 }], total: 41 };
    });
    const screen = newScreen();
    const filters = { status: 'Done' };
    const list = new PagedList<{ id: number }>(screen, (page) => `/api/v1/tasks?status=${filters.status}&page=${page}&pageSize=20`);
    await list.load();
    if (before === 'failed') offline = true;
    list.page = 3;
    await list.load();
    offline = true;
    expect(screen.error).toBe(before === 'failed' ? OFFLINE : '');
    const sent = server.requests().length;

    offline = false;
    reloadShownScreens();
    expect(screen.loading).toBe(false);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(server.requests().slice(sent)).toEqual(['GET /api/v1/tasks?status=Done&page=3&pageSize=20']);
    expect([list.rows, list.page, screen.error, screen.loading]).toEqual([[{ id: 41 }], 3, '', false]);
  });

  it('a card repeats only a failed load, so nothing typed into a loaded form is replaced', async () => {
    const loaded = newScreen();
    const failed = newScreen();
    const requests: string[] = [];
    await loaded.load(
      async () => requests.push('loaded'),
      () => {},
    );
    await failed.load(
      async () => {
        requests.push('failed');
        throw new Error(OFFLINE);
      },
      () => {},
    );
    requests.length = 0;
    reloadShownScreens();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(requests).toEqual(['failed']);
    expect(failed.error).toBe(OFFLINE);
  });

  it('a repeat that fails again keeps the line; a screen left since is not reloaded', async () => {
    const screen = newScreen();
    const gone = newScreen();
    let calls = 0;
    const answer = deferred<string>();
    await screen.load(async () => {
      calls += 1;
      if (calls === 1) throw new Error(OFFLINE);
      return answer.promise;
    }, () => {});
    await gone.load(async () => {
      throw new Error(OFFLINE);
    }, () => {});
    gone.dispose();
    reloadShownScreens();
    answer.reject(new Error('Ошибка 502'));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect([calls, screen.error, gone.error]).toEqual([2, OFFLINE, OFFLINE]);
  });

  it('a newer load begun meanwhile wins over the repeat', async () => {
    const screen = newScreen();
    const shown: string[] = [];
    const repeat = deferred<string>();
    let calls = 0;
    await screen.load(
      () => (++calls === 1 ? Promise.reject(new Error(OFFLINE)) : repeat.promise),
      (rows: string) => shown.push(rows),
    );
    reloadShownScreens();
    await screen.load(async () => 'newer', (rows) => shown.push(rows));
    repeat.resolve('older');
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(shown).toEqual(['newer']);
  });
});
