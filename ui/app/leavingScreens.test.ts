// Screens left before the server answered: every GET a screen sent, through
// its loads or beside them (member lookups, a card's parts), is cancelled
// when the frame goes to the next screen, so the server stops working for a
// screen nobody sees; the next screen's own requests go on.
import { render, screen } from '@testing-library/svelte';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../foundation/testing/fakeHost';
import App from './App.svelte';

let host: FakeHost;

beforeEach(() => {
  // No GET is ever answered: each screen is left with all of its first requests in flight.
  host = installFakeHost({
    auth_status: () => true,
    api_request: (args) => (args.method === 'GET' ? new Promise(() => {}) : null),
    cancel_request: () => null,
  });
  window.location.hash = '';
  window.localStorage.clear();
});

const gets = () => host.callsOf('api_request').filter((call) => call.args.method === 'GET');

async function show(route: string): Promise<void> {
  window.location.hash = `#/${route}`;
  await vi.waitFor(() => expect(window.location.hash).toBe(`#/${route}`));
}

describe('leaving a screen cancels every GET it sent', () => {
  it.each([
    'dashboard',
    'objects',
    'objects/1',
    'objects/new',
    'leads',
    'leads/1',
    'clients',
    'clients/1',
    'tasks',
    'deals',
    'calls',
    'analytics',
    'team',
    'offices',
    'roles',
    'feeds',
    'settings',
    'billing',
    'profile',
  ])('#/%s', async (route) => {
    await show(route);
    render(App);
    await screen.findByRole('navigation');
    await vi.waitFor(() => expect(gets().length).toBeGreaterThan(0));
    // Let a screen that sends several requests at once send them all.
    await new Promise((resolve) => setTimeout(resolve, 0));
    const sent = gets();
    expect(host.callsOf('cancel_request')).toEqual([]);

    // The next screen asks for the member list beside its load, as most lists do.
    await show(route === 'tasks' ? 'leads' : 'tasks');
    await vi.waitFor(() => expect(gets().length).toBeGreaterThan(sent.length));
    await new Promise((resolve) => setTimeout(resolve, 0));
    const cancelled = new Set(host.callsOf('cancel_request').map((call) => call.args.requestId));
    const kept = sent.filter((call) => !cancelled.has(call.args.requestId)).map((call) => call.args.path);
    expect(kept).toEqual([]);
    const next = gets().slice(sent.length);
    expect(next.map((call) => call.args.path)).toContain('/api/v1/team');
    // Tied to the next screen, to be cancelled when it goes in its turn.
    expect(next.filter((call) => call.args.requestId === undefined || cancelled.has(call.args.requestId))).toEqual([]);
    expect(screen.queryByText('запрос отменён')).toBeNull();
  });
});
