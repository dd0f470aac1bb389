import { describe, expect, it } from 'vitest';
import { deferred } from '../testing/fakeHost';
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
