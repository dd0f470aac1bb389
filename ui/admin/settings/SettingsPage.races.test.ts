// The settings screen with answers held back and released out of order: its
// records load one after another, and a form is never replaced by a record
// that arrives while it is being typed in.
import { render, screen, waitFor } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { fakeServer } from '../../foundation/testing/fakeServer';
import SettingsPage from './SettingsPage.svelte';

const AGENCY = { id: 1, name: 'Велмар', contactPhone: null, timezone: 'Europe/Moscow' };
const AGENCY_PUT = 'PUT /api/v1/settings/agency';
const DADATA_GET = 'GET /api/v1/settings/dadata';
const DADATA_PUT = 'PUT /api/v1/settings/dadata';

function settingsServer() {
  return fakeServer({
    'GET /api/v1/settings/agency': () => AGENCY,
    'GET /api/v1/settings/maps': () => ({ key: null, yandexEnabled: true, openFreeEnabled: false }),
    [DADATA_GET]: () => ({ key: 'dd-stored' }),
    'GET /api/v1/settings/api-keys': () => [],
    [AGENCY_PUT]: () => null,
    [DADATA_PUT]: () => null,
  });
}

const dadataField = () => screen.queryByLabelText('API-ключ DaData') as HTMLInputElement | null;
const successLine = () => document.querySelector('.success')?.textContent ?? null;

describe('settings: answers out of order', { timeout: 30000 }, () => {
  it('the DaData key waits for its record: nothing typed or saved over it before it arrives', async () => {
    const user = userEvent.setup();
    const server = settingsServer();
    const dadata = server.hold(DADATA_GET);
    render(SettingsPage, { id: null });
    await user.click(screen.getByRole('tab', { name: 'Интеграции и API' }));
    await waitFor(() => expect(dadata.count).toBe(1));

    expect(dadataField()).toBeNull();
    await dadata.release();
    await waitFor(() => expect(dadataField()).toHaveValue('dd-stored'));
    await user.clear(dadataField()!);
    await user.type(dadataField()!, 'dd-new');
    await user.click(screen.getAllByRole('button', { name: 'Сохранить' })[0]!);
    await waitFor(() => expect(server.bodyOf(DADATA_PUT)).toEqual({ key: 'dd-new' }));
  });

  it('a double click on the agency\'s "Сохранить" sends one PUT', async () => {
    const user = userEvent.setup();
    const server = settingsServer();
    render(SettingsPage, { id: null });
    await screen.findByLabelText('Название *');
    const save = server.hold(AGENCY_PUT);
    await user.dblClick(screen.getByRole('button', { name: 'Сохранить' }));
    await save.releaseAll();
    expect(server.requests().filter((r) => r === AGENCY_PUT)).toEqual([AGENCY_PUT]);
  });

  it('text typed while the agency saves stays and is not "Реквизиты сохранены"; an edit after a save hides the line', async () => {
    const user = userEvent.setup();
    const server = settingsServer();
    render(SettingsPage, { id: null });
    const name = await screen.findByLabelText('Название *');

    const save = server.hold(AGENCY_PUT);
    await user.click(screen.getByRole('button', { name: 'Сохранить' }));
    await user.type(name, ' Плюс');
    await save.release();
    expect(name).toHaveValue('Велмар Плюс');
    expect(server.bodyOf(AGENCY_PUT)).toMatchObject({ name: 'Велмар' });
    expect(successLine()).toBeNull();

    await user.click(screen.getByRole('button', { name: 'Сохранить' }));
    await save.release();
    expect(server.bodyOf(AGENCY_PUT)).toMatchObject({ name: 'Велмар Плюс' });
    expect(successLine()).toBe('Реквизиты сохранены');
    await user.type(name, '!');
    expect(successLine()).toBeNull();
  });

  it('a save answered after the screen was left shows nothing and asks for nothing', async () => {
    const user = userEvent.setup();
    const server = settingsServer();
    const { unmount } = render(SettingsPage, { id: null });
    await screen.findByLabelText('Название *');
    await waitFor(() => expect(server.requests()).toContain('GET /api/v1/settings/api-keys'));
    const save = server.hold(AGENCY_PUT);
    await user.click(screen.getByRole('button', { name: 'Сохранить' }));
    const sent = server.requests().length;
    unmount();
    await save.release();
    expect(server.requests()).toHaveLength(sent);
  });
});
