// The profile with its save held back: "Профиль сохранён" speaks only of
// what was sent, and a double press saves once.
import { fireEvent, render, screen, waitFor } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { deferred } from '../../foundation/testing/fakeHost';
import { fakeServer } from '../../foundation/testing/fakeServer';
import ProfilePage from './ProfilePage.svelte';

const PROFILE = { displayName: 'Ольга', email: 'olga@velmar.ru', firstName: 'Ольга', phone: null, isPublicOnSite: false };
const PUT = 'PUT /api/v1/profile';

const successLine = () => document.querySelector('.success')?.textContent ?? null;
const saveButton = () => screen.getByRole('button', { name: /^Сохран/ });

describe('profile: answers held back', () => {
  it('text typed while it runs stays and is not "Профиль сохранён"; an edit after a save hides the line', async () => {
    const user = userEvent.setup();
    const server = fakeServer({ 'GET /api/v1/profile': () => PROFILE, [PUT]: () => null });
    render(ProfilePage, {});
    const name = await screen.findByLabelText('Отображаемое имя *');

    const save = server.hold(PUT);
    await user.click(saveButton());
    await user.type(name, ' С.');
    await save.release();
    expect(name).toHaveValue('Ольга С.');
    expect(server.bodyOf(PUT)).toMatchObject({ displayName: 'Ольга' });
    expect(successLine()).toBeNull();

    await user.click(saveButton());
    await save.release();
    expect(server.bodyOf(PUT)).toMatchObject({ displayName: 'Ольга С.' });
    expect(successLine()).toBe('Профиль сохранён');
    await user.type(name, '!');
    expect(successLine()).toBeNull();
  });

  it('a double click on "Сохранить" sends one PUT', async () => {
    const user = userEvent.setup();
    const server = fakeServer({ 'GET /api/v1/profile': () => PROFILE, [PUT]: () => null });
    render(ProfilePage, {});
    await screen.findByLabelText('Отображаемое имя *');
    const save = server.hold(PUT);
    await user.dblClick(saveButton());
    await save.releaseAll();
    expect(server.requests().filter((r) => r === PUT)).toEqual([PUT]);
  });

  it('"Изменить фото" is disabled while its dialog is open: a second press opens no second dialog', async () => {
    const dialog = deferred<unknown>();
    const server = fakeServer({ 'GET /api/v1/profile': () => PROFILE }, { 'plugin:dialog|open': () => dialog.promise });
    render(ProfilePage, {});
    const change = await screen.findByRole('button', { name: 'Изменить фото' });

    await fireEvent.click(change);
    expect(change).toBeDisabled();
    await fireEvent.click(change);
    dialog.resolve(null);
    await waitFor(() => expect(change).toBeEnabled());
    expect(server.host.callsOf('plugin:dialog|open')).toHaveLength(1);
  });
});
