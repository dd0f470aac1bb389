import { get } from 'svelte/store';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { currentRoute, filtersFromRoute, listRoute, navigate, routeQuery, routeSegments } from './router';

afterEach(() => {
  window.location.hash = '';
  vi.restoreAllMocks();
});

describe('routeSegments', () => {
  it.each([
    ['', []],
    ['/', []],
    ['objects', ['objects']],
    ['objects/12', ['objects', '12']],
    ['objects//12/', ['objects', '12']],
    ['//objects///new//', ['objects', 'new']],
    ['leads?status=New&manager=3', ['leads']],
    ['leads/?status=a/b', ['leads']],
  ])('%j gives %j', (route, segments) => {
    expect(routeSegments(route)).toEqual(segments);
  });
});

describe('list routes and their filters', () => {
  it.each([
    ['leads', {}, 'leads'],
    ['leads', { status: 'New', manager: 3 }, 'leads?status=New&manager=3'],
    ['tasks', { status: '', assignee: null, priority: 'High' }, 'tasks?priority=High'],
    ['objects', { q: 'ул. Мира & 5' }, 'objects?q=%D1%83%D0%BB.+%D0%9C%D0%B8%D1%80%D0%B0+%26+5'],
  ])('%j with %j is %j', (section, filters, route) => {
    expect(listRoute(section, filters)).toBe(route);
    expect(Object.fromEntries(routeQuery(route))).toEqual(
      Object.fromEntries(Object.entries(filters).filter(([, v]) => v !== '' && v !== null).map(([k, v]) => [k, String(v)])),
    );
  });

  it('reads only the keys the filters have, and keeps the rest empty', () => {
    window.location.hash = '#/' + listRoute('objects', { status: 'Draft', q: 'ул. Мира & 5', page: 3, evil: 'x' });
    expect(filtersFromRoute({ status: '', q: '', manager: '' })).toEqual({ status: 'Draft', q: 'ул. Мира & 5', manager: '' });
    window.location.hash = '#/objects';
    expect(filtersFromRoute({ status: '', q: '' })).toEqual({ status: '', q: '' });
  });
});

describe('navigate', () => {
  it.each([
    ['objects/new', '#/objects/new'],
    ['/objects/new', '#/objects/new'],
    ['dashboard', '#/dashboard'],
    ['/profile', '#/profile'],
  ])('%j sets the hash %j', (path, hash) => {
    navigate(path);
    expect(window.location.hash).toBe(hash);
  });
});

describe('currentRoute', () => {
  it('follows the hash while subscribed and drops its listener after the last subscriber', async () => {
    const add = vi.spyOn(window, 'addEventListener');
    const remove = vi.spyOn(window, 'removeEventListener');
    window.location.hash = '#/leads/3';
    const routes: string[] = [];
    const stopFirst = currentRoute.subscribe((r) => routes.push(r));
    const stopSecond = currentRoute.subscribe(() => {});
    expect(routes).toEqual(['leads/3']);
    expect(add.mock.calls.filter(([type]) => type === 'hashchange')).toHaveLength(1);

    // The page's own move is seen at once, not a task later with "hashchange".
    navigate('objects/7');
    expect(routes.at(-1)).toBe('objects/7');
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(routes.filter((r) => r === 'objects/7')).toHaveLength(1);
    window.location.hash = '#clients';
    await vi.waitFor(() => expect(routes.at(-1)).toBe('clients'));

    stopFirst();
    expect(remove.mock.calls.filter(([type]) => type === 'hashchange')).toHaveLength(0);
    stopSecond();
    expect(remove.mock.calls.filter(([type]) => type === 'hashchange')).toHaveLength(1);
    // A fresh subscriber reads the hash as it is now.
    window.location.hash = '#/';
    expect(get(currentRoute)).toBe('');
  });
});
