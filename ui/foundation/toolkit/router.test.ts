import { get } from 'svelte/store';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { currentRoute, navigate, routeSegments } from './router';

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
  ])('%j gives %j', (route, segments) => {
    expect(routeSegments(route)).toEqual(segments);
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

    navigate('objects/7');
    await vi.waitFor(() => expect(routes.at(-1)).toBe('objects/7'));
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
