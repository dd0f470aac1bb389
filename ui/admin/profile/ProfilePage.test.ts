import { render, screen, waitFor, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { failWith, fakeServer, type RouteHandler } from '../../foundation/testing/fakeServer';
import { deferred, emitHostEvent, type HostHandler } from '../../foundation/testing/fakeHost';
import ProfilePage from './ProfilePage.svelte';

const PROFILE = {
  displayName: 'Ольга Смирнова',
  email: 'olga@velmar.ru',
  avatarUrl: null,
  firstName: 'Ольга',
  lastName: 'Смирнова',
  middleName: null,
  jobTitle: 'Риелтор',
  phone: '+7 (916) 000-11-22',
  about: null,
  isPublicOnSite: true,
  publicSlug: 'olga',
};

function server(routes: Record<string, RouteHandler> = {}, host: Record<string, HostHandler> = {}) {
  return fakeServer({ 'GET /api/v1/profile': () => PROFILE, 'PUT /api/v1/profile': () => null, ...routes }, host);
}

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const errorLine = () => document.querySelector('.error')?.textContent ?? '';
const successLine = () => document.querySelector('.success')?.textContent ?? '';

async function open(): Promise<void> {
  render(ProfilePage, {});
  await screen.findByLabelText('Отображаемое имя *');
}

describe('profile screen', () => {
  it('shows the name following the input and saves the body with the formatted phone', async () => {
    const user = userEvent.setup();
    const fake = server();
    await open();
    expect(document.querySelector('div.avatar')).toHaveTextContent('👤');

    await user.clear(field('Отображаемое имя *'));
    await user.type(field('Отображаемое имя *'), 'Оля');
    expect(screen.getByText('Оля', { selector: 'div' })).toBeInTheDocument();
    await user.clear(field('Телефон'));
    await user.type(field('Телефон'), '89991234567');
    await user.click(screen.getByRole('checkbox', { name: /Показывать на сайте/ }));
    expect(screen.queryByLabelText('Адрес страницы (slug)')).toBeNull();
    await user.click(screen.getByRole('button', { name: 'Сохранить' }));

    await waitFor(() => expect(successLine()).toBe('Профиль сохранён'));
    expect(fake.bodyOf('PUT /api/v1/profile')).toEqual({
      firstName: 'Ольга',
      lastName: 'Смирнова',
      middleName: null,
      displayName: 'Оля',
      jobTitle: 'Риелтор',
      phone: '+7 (999) 123-45-67',
      about: null,
      isPublicOnSite: false,
      publicSlug: 'olga',
    });
  });

  it('"Уведомления" is a setting of this computer: stored, told to the host, never sent', async () => {
    const user = userEvent.setup();
    window.localStorage.clear();
    const fake = server({}, { set_notifications: () => null });
    await open();
    const switchBox = screen.getByRole('checkbox', { name: 'Уведомления' });
    expect(switchBox).toBeChecked(); // on until switched off
    await user.click(switchBox);
    expect(switchBox).not.toBeChecked();
    await user.click(screen.getByRole('button', { name: 'Сохранить' }));
    await waitFor(() => expect(successLine()).toBe('Профиль сохранён'));
    expect(Object.keys(fake.bodyOf('PUT /api/v1/profile') as object)).not.toContain('notifications');
    expect(fake.host.callsOf('set_notifications').map((call) => call.args)).toEqual([{ on: false }]);
    expect(window.localStorage.getItem('velmar_notifications')).toBe('off');
    expect(fake.requests()).toEqual(['GET /api/v1/profile', 'PUT /api/v1/profile']);

    // The next visit shows the stored choice.
    document.body.innerHTML = '';
    await open();
    expect(screen.getAllByRole('checkbox', { name: 'Уведомления' }).at(-1)).not.toBeChecked();
  });

  it('shows a stored phone that came unformatted in the phone form, and saves it so', async () => {
    const user = userEvent.setup();
    const fake = server({ 'GET /api/v1/profile': () => ({ ...PROFILE, phone: '89991234567' }) });
    await open();
    await waitFor(() => expect(field('Телефон')).toHaveValue('+7 (999) 123-45-67'));
    await user.click(screen.getByRole('button', { name: 'Сохранить' }));
    await waitFor(() => expect(successLine()).toBe('Профиль сохранён'));
    expect(fake.bodyOf('PUT /api/v1/profile')).toMatchObject({ phone: '+7 (999) 123-45-67' });
  });

  it('keeps the edits after a refused save', async () => {
    const user = userEvent.setup();
    server({ 'PUT /api/v1/profile': failWith('Такой адрес страницы уже занят') });
    await open();
    await user.type(field('Должность'), ' старший');
    await user.click(screen.getByRole('button', { name: 'Сохранить' }));
    await waitFor(() => expect(errorLine()).toBe('Такой адрес страницы уже занят'));
    expect(field('Должность').value).toBe('Риелтор старший');
  });

  it('shows the load failure alone with "Сохранить" disabled', async () => {
    server({ 'GET /api/v1/profile': failWith('не авторизован') });
    render(ProfilePage, {});
    await waitFor(() => expect(errorLine()).toBe('не авторизован'));
    expect(screen.queryByLabelText('Отображаемое имя *')).toBeNull();
    expect(screen.getByRole('button', { name: 'Сохранить' })).toBeDisabled();
  });

  describe('changing the photo', () => {
    it('sends nothing when the dialog is cancelled', async () => {
      const user = userEvent.setup();
      const fake = server({}, { 'plugin:dialog|open': () => null });
      await open();
      await user.click(screen.getByRole('button', { name: 'Изменить фото' }));
      await waitFor(() => expect(fake.host.callsOf('plugin:dialog|open')).toHaveLength(1));
      expect(fake.host.callsOf('api_upload')).toHaveLength(0);
      expect(fake.host.callsOf('plugin:dialog|open')[0]?.args).toMatchObject({ options: { multiple: false } });
    });

    it.each([
      ['the dialog fails', failWith('Диалог недоступен'), () => null, 'Диалог недоступен'],
      ['the upload is refused', () => '/home/u/me.png', failWith('Файл слишком большой'), 'Файл слишком большой'],
    ])('shows the sentence when %s', async (_name, dialog, upload, text) => {
      const user = userEvent.setup();
      server({}, { 'plugin:dialog|open': dialog, api_upload: upload });
      await open();
      await user.click(screen.getByRole('button', { name: 'Изменить фото' }));
      await waitFor(() => expect(errorLine()).toBe(text));
      expect(successLine()).toBe('');
    });

    it('shows the bytes sent of a long upload; "Отменить" drops it and keeps the old photo', async () => {
      const user = userEvent.setup();
      const upload = deferred<unknown>();
      const fake = server({}, { 'plugin:dialog|open': () => '/home/u/me.png', api_upload: () => upload.promise, cancel_request: () => null });
      await open();
      await user.click(screen.getByRole('button', { name: 'Изменить фото' }));
      await waitFor(() => expect(fake.host.callsOf('api_upload')).toHaveLength(1));
      emitHostEvent('progress', { requestId: fake.host.callsOf('api_upload')[0]?.args.requestId, done: 600, total: 1200 });

      const bar = await screen.findByRole('status');
      expect(bar).toHaveTextContent('me.png');
      expect(bar).toHaveTextContent('600 Б из 1,2 КБ');
      await user.click(within(bar).getByRole('button', { name: 'Отменить' }));
      await waitFor(() => expect(screen.queryByRole('status')).toBeNull());
      expect(fake.host.callsOf('cancel_request')).toHaveLength(1);
      expect(successLine()).toBe('');
      expect(screen.queryByAltText('avatar')).toBeNull();
      expect(screen.getByRole('button', { name: 'Изменить фото' })).toBeEnabled();
    });

    it('uploads, shows the new photo and keeps unsaved edits', async () => {
      const user = userEvent.setup();
      let photo: string | null = null;
      const fake = server(
        { 'GET /api/v1/profile': () => ({ ...PROFILE, avatarUrl: photo }) },
        {
          'plugin:dialog|open': () => '/home/u/me.png',
          api_upload: () => {
            photo = 'http://crm.test/files/9/me.png';
            return { avatarUrl: photo };
          },
        },
      );
      await open();
      await user.type(field('Должность'), ' старший');
      await user.click(screen.getByRole('button', { name: 'Изменить фото' }));

      await waitFor(() => expect(successLine()).toBe('Фото обновлено'));
      expect(fake.host.callsOf('api_upload')[0]?.args).toEqual({
        path: '/api/v1/profile/avatar',
        filePath: '/home/u/me.png',
        field: 'file',
        requestId: expect.stringMatching(/^r\d+$/),
      });
      expect(screen.getByAltText('avatar')).toHaveAttribute('src', 'http://crm.test/files/9/me.png');
      expect(field('Должность').value).toBe('Риелтор старший');
    });

    it.each([
      ['one photo dropped is uploaded without the dialog', ['/home/u/me.png'], [], ['/home/u/me.png'], ''],
      ['two photos dropped are refused: the profile has one', ['/home/u/a.png', '/home/u/b.png'], [], [], 'Для профиля нужна одна фотография: перетащите один файл.'],
      [
        'a folder dropped is refused with a sentence',
        [],
        [{ name: 'Фото', reason: 'folder' }],
        [],
        'Папки не загружаются: «Фото». Перетащите сами фотографии.',
      ],
    ])('%s', async (_name, paths, refused, uploaded, error) => {
      const fake = server({}, { api_upload: () => ({ avatarUrl: null }) });
      await open();
      const zone = screen.getByRole('button', { name: 'Изменить фото' }).closest('.drop-zone');
      expect(zone).not.toBeNull();
      // The test document lays nothing out: the drop lands on the photo's zone.
      document.elementFromPoint = () => zone;
      emitHostEvent('files-dropped', { paths, refused, x: 10, y: 10 });

      if (uploaded.length > 0) await waitFor(() => expect(successLine()).toBe('Фото обновлено'));
      else await waitFor(() => expect(errorLine()).toBe(error));
      expect(fake.host.callsOf('api_upload').map((call) => call.args.filePath)).toEqual(uploaded);
      expect(fake.host.callsOf('plugin:dialog|open')).toHaveLength(0);
    });
  });
});
