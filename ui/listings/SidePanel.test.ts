import { fireEvent, render, screen, waitFor, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred, emitHostEvent } from '../foundation/testing/fakeHost';
import { storedObjectServer } from './cardFixtures';
import { failWith } from '../foundation/testing/fakeServer';
import ObjectCardPage from './ObjectCardPage.svelte';

const PHOTOS = [
  { id: 1, url: 'http://crm.test/f/1.jpg', thumbUrl: 'http://crm.test/f/1s.jpg', fileName: 'фасад.jpg', isCover: true },
  { id: 2, url: 'http://crm.test/f/2.jpg', fileName: 'кухня.jpg', isCover: false },
];

const PORTALS = [
  { platform: 'avito', label: 'Авито', enabled: true },
  { platform: 'cian', label: 'ЦИАН', enabled: false },
];

async function openCard(): Promise<void> {
  render(ObjectCardPage, { id: 7 });
  await screen.findByLabelText('Название');
}

const select = (name: string) => screen.getByRole('combobox', { name }) as HTMLSelectElement;
const errorLine = () => document.querySelector('.error')?.textContent ?? '';
const successLine = () => document.querySelector('.success')?.textContent ?? '';

beforeEach(() => {
  window.location.hash = '#/objects/7';
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe('status, manager and portals', () => {
  it('sends a status at once and says so; a refusal shows the text and the stored status', async () => {
    const user = userEvent.setup();
    const server = storedObjectServer({ 'PATCH /api/v1/objects/7/status': () => null });
    await openCard();
    expect(select('Статус')).toHaveDisplayValue('Активен');

    await user.selectOptions(select('Статус'), 'Reserved');
    await waitFor(() => expect(successLine()).toBe('Статус обновлён'));
    expect(server.bodyOf('PATCH /api/v1/objects/7/status')).toEqual({ status: 'Reserved' });

    server.route('PATCH /api/v1/objects/7/status', failWith('Нет права менять статус'));
    await user.selectOptions(select('Статус'), 'Sold');
    await waitFor(() => expect(errorLine()).toBe('Нет права менять статус'));
    expect(select('Статус')).toHaveDisplayValue('Бронь');
    expect(successLine()).toBe('Статус обновлён'); // no action clears the success line
  });

  it('assigns a manager by id as text, "" for none', async () => {
    const user = userEvent.setup();
    const server = storedObjectServer({ 'PATCH /api/v1/objects/7/assign': () => null });
    await openCard();
    expect(select('Менеджер')).toHaveDisplayValue('Ольга Смирнова');
    expect(
      within(select('Менеджер'))
        .getAllByRole('option')
        .map((o) => o.textContent),
    ).toEqual(['— не назначен —', 'Ольга Смирнова', 'Пётр']);

    await user.selectOptions(select('Менеджер'), 'Пётр');
    await waitFor(() => expect(successLine()).toBe('Менеджер назначен'));
    expect(server.bodyOf('PATCH /api/v1/objects/7/assign')).toEqual({ managerId: '1' });

    await user.selectOptions(select('Менеджер'), '— не назначен —');
    await waitFor(() => expect(server.bodyOf('PATCH /api/v1/objects/7/assign')).toEqual({ managerId: '' }));

    server.route('PATCH /api/v1/objects/7/assign', failWith('Сотрудник не найден'));
    await user.selectOptions(select('Менеджер'), 'Пётр');
    await waitFor(() => expect(errorLine()).toBe('Сотрудник не найден'));
    expect(select('Менеджер')).toHaveDisplayValue('— не назначен —');
  });

  it('switches a portal to the opposite state once the server accepts it', async () => {
    const user = userEvent.setup();
    const server = storedObjectServer({
      'GET /api/v1/objects/7/publication': () => PORTALS,
      'POST /api/v1/objects/7/publication': () => null,
    });
    await openCard();
    const avito = screen.getByRole('checkbox', { name: 'Авито' });
    const cian = screen.getByRole('checkbox', { name: 'ЦИАН' });
    expect(avito).toBeChecked();

    await user.click(cian);
    await waitFor(() => expect(cian).toBeChecked());
    expect(server.bodyOf('POST /api/v1/objects/7/publication')).toEqual({ platform: 'cian', enabled: true });

    server.route('POST /api/v1/objects/7/publication', failWith('Площадка не подключена'));
    await user.click(avito);
    await waitFor(() => expect(errorLine()).toBe('Площадка не подключена'));
    expect(server.bodyOf('POST /api/v1/objects/7/publication')).toEqual({ platform: 'avito', enabled: false });
    expect(avito).toBeChecked();
  });

  it('shows "—" without portals', async () => {
    storedObjectServer();
    await openCard();
    const card = screen.getByRole('heading', { name: 'Публикация на площадках' }).parentElement as HTMLElement;
    expect(within(card).getByText('—')).toHaveClass('muted');
  });
});

describe('photos', () => {
  it('uploads a batch one by one past a failure in the middle, then reloads', async () => {
    const user = userEvent.setup();
    let stored = [PHOTOS[0]];
    const server = storedObjectServer(
      { 'GET /api/v1/objects/7/photos': () => stored },
      {
        'plugin:dialog|open': () => ['/p/a.jpg', '/p/b.jpg', '/p/c.jpg'],
        api_upload: ({ filePath }) => {
          if (filePath === '/p/b.jpg') throw new Error('Файл слишком большой');
          stored = [
            ...stored,
            { id: stored.length + 1, url: String(filePath), fileName: String(filePath), isCover: false },
          ];
          return null;
        },
      },
    );
    await openCard();

    await user.click(screen.getByRole('button', { name: '+ Добавить' }));

    await waitFor(() => expect(screen.getAllByRole('img')).toHaveLength(3));
    expect(server.host.callsOf('api_upload').map((c) => c.args)).toEqual(
      ['/p/a.jpg', '/p/b.jpg', '/p/c.jpg'].map((filePath) => ({
        path: '/api/v1/objects/7/photos',
        filePath,
        field: 'file',
        requestId: expect.stringMatching(/^r\d+$/),
      })),
    );
    expect(server.host.callsOf('plugin:dialog|open')[0]?.args).toMatchObject({ options: { multiple: true } });
    expect(errorLine()).toBe('Файл слишком большой');
    expect(server.requests().filter((r) => r === 'GET /api/v1/objects/7/photos')).toHaveLength(2);
  });

  it('shows the bytes sent of a long upload, and "Отменить" stops it and the files after it', async () => {
    const user = userEvent.setup();
    const first = deferred<unknown>();
    const server = storedObjectServer(
      { 'GET /api/v1/objects/7/photos': () => [PHOTOS[0]] },
      {
        'plugin:dialog|open': () => ['/p/дом/a.jpg', '/p/b.jpg'],
        api_upload: () => first.promise,
        cancel_request: () => null,
      },
    );
    await openCard();
    await user.click(screen.getByRole('button', { name: '+ Добавить' }));
    await waitFor(() => expect(server.host.callsOf('api_upload')).toHaveLength(1));
    const requestId = server.host.callsOf('api_upload')[0]?.args.requestId;
    // Progress of another call is not this one's.
    emitHostEvent('progress', { requestId: 'r999', done: 7, total: 9 });
    emitHostEvent('progress', { requestId, done: 1536, total: 3 * 1024 * 1024 });

    const bar = await screen.findByRole('status');
    expect(bar).toHaveTextContent('1 из 2: a.jpg');
    expect(bar).toHaveTextContent('1,5 КБ из 3,0 МБ');
    expect(within(bar).getByRole('progressbar')).toHaveAttribute('value', '1536');

    await user.click(within(bar).getByRole('button', { name: 'Отменить' }));
    await waitFor(() => expect(screen.queryByRole('status')).toBeNull());
    expect(server.host.callsOf('cancel_request').map((c) => c.args)).toEqual([{ requestId }]);
    expect(server.host.callsOf('api_upload')).toHaveLength(1);
    await waitFor(() => expect(server.requests().filter((r) => r === 'GET /api/v1/objects/7/photos')).toHaveLength(2));
    expect(errorLine()).toBe('');
    expect(screen.getByRole('button', { name: '+ Добавить' })).toBeEnabled();
  });

  it('sends nothing when the dialog is cancelled', async () => {
    const user = userEvent.setup();
    const server = storedObjectServer({}, { 'plugin:dialog|open': () => null });
    await openCard();

    await user.click(screen.getByRole('button', { name: '+ Добавить' }));
    await waitFor(() => expect(server.host.callsOf('plugin:dialog|open')).toHaveLength(1));
    expect(server.host.callsOf('api_upload')).toHaveLength(0);
  });

  it('marks the cover, makes another photo the cover and deletes without asking', async () => {
    const user = userEvent.setup();
    const confirm = vi.spyOn(window, 'confirm');
    const server = storedObjectServer({
      'GET /api/v1/objects/7/photos': () => PHOTOS,
      'PATCH /api/v1/objects/7/photos/2/cover': () => null,
      'DELETE /api/v1/objects/7/photos/1': failWith('Фото уже удалено'),
    });
    await openCard();

    const [cover, other] = screen.getAllByRole('img').map((img) => img.closest('.photo') as HTMLElement);
    expect(screen.getByAltText('фасад.jpg')).toHaveAttribute('src', 'http://crm.test/f/1s.jpg');
    expect(screen.getByAltText('кухня.jpg')).toHaveAttribute('src', 'http://crm.test/f/2.jpg');
    expect(within(cover!).getByText('Обложка')).toHaveClass('cover-tag');
    expect(within(cover!).queryByTitle('Сделать обложкой')).toBeNull();
    expect(within(other!).queryByText('Обложка')).toBeNull();

    await user.click(within(other!).getByTitle('Сделать обложкой'));
    await waitFor(() => expect(server.requests()).toContain('PATCH /api/v1/objects/7/photos/2/cover'));
    expect(server.bodyOf('PATCH /api/v1/objects/7/photos/2/cover')).toEqual({});
    await waitFor(() => expect(server.requests().filter((r) => r.endsWith('/photos'))).toHaveLength(2));

    await user.click(within(cover!).getByTitle('Удалить'));
    await waitFor(() => expect(errorLine()).toBe('Фото уже удалено'));
    expect(confirm).not.toHaveBeenCalled();
    expect(server.requests().filter((r) => r.endsWith('/photos'))).toHaveLength(2);
  });
});

describe('comments', () => {
  const COMMENTS = [
    {
      id: 1,
      userName: 'Ольга Смирнова',
      createdAt: '2026-03-05T09:07:03Z',
      text: 'Первая строка\nвторая',
      attachmentUrl: 'https://files.example/plan.pdf',
      attachmentFileName: 'план.pdf',
    },
    { id: 2, userName: '', createdAt: '2026-03-06T10:00:00Z', text: '' },
  ];

  it('shows author initials, time, text and the attachment link', async () => {
    storedObjectServer({ 'GET /api/v1/objects/7/comments': () => COMMENTS });
    await openCard();

    const [first, second] = Array.from(document.querySelectorAll('.comment')) as HTMLElement[];
    expect(first!.querySelector('.comment-avatar')).toHaveTextContent('ОС');
    expect(within(first!).getByText('05.03.2026, 12:07:03')).toHaveClass('muted');
    expect(first!.querySelector('.comment-text')?.textContent).toBe('Первая строка\nвторая');
    const link = within(first!).getByRole('link');
    expect(link).toHaveTextContent('📎 план.pdf');
    expect(link).toHaveAttribute('href', 'https://files.example/plan.pdf');
    expect(link).toHaveAttribute('target', '_blank');
    expect(link).toHaveAttribute('rel', 'noopener');
    expect(second!.querySelector('.comment-avatar')).toHaveTextContent('—');
    expect(second!.querySelector('.comment-text')).toBeNull();
    expect(within(second!).queryByRole('link')).toBeNull();
  });

  it('posts trimmed text, attaches a chosen file to the new comment and empties the draft', async () => {
    const user = userEvent.setup();
    const server = storedObjectServer(
      { 'POST /api/v1/objects/7/comments': () => ({ id: 41 }) },
      { 'plugin:dialog|open': () => '/docs/plan.pdf', api_upload: () => null },
    );
    await openCard();
    const draft = screen.getByPlaceholderText('Написать комментарий…');

    await user.type(draft, '  Клиент придёт в 18:00 ');
    await user.click(screen.getByRole('button', { name: '📎 Прикрепить файл' }));
    await user.click(await screen.findByRole('button', { name: 'Файл выбран ✓' }));
    await user.click(screen.getByRole('button', { name: 'Отправить' }));

    await waitFor(() => expect(screen.getByRole('button', { name: '📎 Прикрепить файл' })).toBeInTheDocument());
    expect(server.bodyOf('POST /api/v1/objects/7/comments')).toEqual({ text: 'Клиент придёт в 18:00' });
    expect(server.host.callsOf('api_upload').map((c) => c.args)).toEqual([
      { path: '/api/v1/objects/7/comments/41/attachment', filePath: '/docs/plan.pdf', field: 'file' },
    ]);
    expect(draft).toHaveValue('');
    expect(server.requests().filter((r) => r === 'GET /api/v1/objects/7/comments')).toHaveLength(2);
  });

  it('sends a file alone with empty text, and nothing for blank text without a file', async () => {
    const user = userEvent.setup();
    let dialogAnswer: string | null = '/docs/a.png';
    const server = storedObjectServer(
      { 'POST /api/v1/objects/7/comments': () => ({ id: 42 }) },
      { 'plugin:dialog|open': () => dialogAnswer, api_upload: failWith('Загрузка не удалась') },
    );
    await openCard();
    const send = screen.getByRole('button', { name: 'Отправить' });

    await user.type(screen.getByPlaceholderText('Написать комментарий…'), '   ');
    await user.click(send);
    expect(server.requests()).not.toContain('POST /api/v1/objects/7/comments');

    // Cancelling the dialog drops the file chosen before.
    await user.click(screen.getByRole('button', { name: '📎 Прикрепить файл' }));
    dialogAnswer = null;
    await user.click(await screen.findByRole('button', { name: 'Файл выбран ✓' }));
    await user.click(await screen.findByRole('button', { name: '📎 Прикрепить файл' }));
    await user.click(send);
    expect(server.requests()).not.toContain('POST /api/v1/objects/7/comments');

    dialogAnswer = '/docs/a.png';
    await user.click(screen.getByRole('button', { name: '📎 Прикрепить файл' }));
    await screen.findByRole('button', { name: 'Файл выбран ✓' });
    await user.click(send);
    await waitFor(() => expect(server.host.callsOf('api_upload')).toHaveLength(1));
    expect(server.bodyOf('POST /api/v1/objects/7/comments')).toEqual({ text: '' });
    // The failed attachment upload is not reported.
    await waitFor(() => expect(screen.getByRole('button', { name: '📎 Прикрепить файл' })).toBeInTheDocument());
    expect(errorLine()).toBe('');
  });

  it('keeps the draft and shows the failure when the post is refused', async () => {
    const user = userEvent.setup();
    const post = deferred<unknown>();
    storedObjectServer({ 'POST /api/v1/objects/7/comments': () => post.promise });
    await openCard();

    await user.type(screen.getByPlaceholderText('Написать комментарий…'), 'Важно');
    await user.click(screen.getByRole('button', { name: 'Отправить' }));
    expect(screen.getByRole('button', { name: 'Отправить' })).toBeDisabled();
    post.reject(new Error('Комментарии отключены'));

    await waitFor(() => expect(errorLine()).toBe('Комментарии отключены'));
    expect(screen.getByPlaceholderText('Написать комментарий…')).toHaveValue('Важно');
    expect(screen.getByRole('button', { name: 'Отправить' })).toBeEnabled();
  });
});

describe('comment drafts and dialogs', () => {
  it('keeps what was typed and chosen while a comment was being sent', async () => {
    const user = userEvent.setup();
    const post = deferred<unknown>();
    let dialogAnswer = '/docs/first.pdf';
    const server = storedObjectServer(
      { 'POST /api/v1/objects/7/comments': () => post.promise },
      { 'plugin:dialog|open': () => dialogAnswer, api_upload: () => null },
    );
    await openCard();
    const draft = screen.getByPlaceholderText('Написать комментарий…');

    await user.type(draft, 'Первый');
    await user.click(screen.getByRole('button', { name: '📎 Прикрепить файл' }));
    await screen.findByRole('button', { name: 'Файл выбран ✓' });
    await user.click(screen.getByRole('button', { name: 'Отправить' }));
    // The user goes on while the post runs: a new text and another file.
    await user.clear(draft);
    await user.type(draft, 'Второй');
    dialogAnswer = '/docs/second.pdf';
    await user.click(screen.getByRole('button', { name: 'Файл выбран ✓' }));
    post.resolve({ id: 9 });

    await waitFor(() => expect(server.host.callsOf('api_upload')).toHaveLength(1));
    await waitFor(() => expect(screen.getByRole('button', { name: 'Отправить' })).toBeEnabled());
    expect(server.host.callsOf('api_upload')[0]?.args.filePath).toBe('/docs/first.pdf');
    expect(draft).toHaveValue('Второй');
    expect(screen.getByRole('button', { name: 'Файл выбран ✓' })).toBeInTheDocument();
  });

  it.each([
    ['📎 Прикрепить файл', 'Диалог выбора файла недоступен'],
    ['+ Добавить', 'Диалог выбора файла недоступен'],
  ])('a failing dialog behind "%s" reaches the error line', async (button, text) => {
    const user = userEvent.setup();
    const server = storedObjectServer({}, { 'plugin:dialog|open': failWith(text) });
    await openCard();
    await user.click(screen.getByRole('button', { name: button }));
    await waitFor(() => expect(errorLine()).toBe(text));
    expect(server.host.callsOf('api_upload')).toHaveLength(0);
  });

  it('links only http(s) attachments and shows only http(s) photos', async () => {
    storedObjectServer({
      'GET /api/v1/objects/7/comments': () => [
        { id: 1, userName: 'А', createdAt: '', text: '', attachmentUrl: 'javascript:alert(1)', attachmentFileName: 'x' },
      ],
      'GET /api/v1/objects/7/photos': () => [{ id: 1, url: 'file:///etc/passwd', fileName: 'p.jpg', isCover: false }],
    });
    await openCard();
    expect(screen.getByText(/📎 x/).closest('a')).not.toHaveAttribute('href');
    expect(screen.getByAltText('p.jpg')).not.toHaveAttribute('src');
  });
});

describe('photos that do not load', () => {
  it('show a quiet placeholder in place of the broken image, the others stay', async () => {
    storedObjectServer({
      'GET /api/v1/objects/7/photos': () => [
        { id: 1, url: 'http://127.0.0.1:1/a.jpg', fileName: 'a.jpg', isCover: true },
        { id: 2, url: 'http://127.0.0.1:1/b.jpg', fileName: 'b.jpg', isCover: false },
      ],
    });
    await openCard();
    await fireEvent.error(screen.getByAltText('a.jpg'));
    expect(screen.queryByAltText('a.jpg')).toBeNull();
    expect(screen.getByTitle('a.jpg')).toHaveTextContent('Фото недоступно');
    expect(screen.getByAltText('b.jpg')).toBeInTheDocument();
    expect(screen.getByText('Обложка')).toBeInTheDocument();
  });
});

describe('deleting the object', () => {
  it('asks first, does nothing on Cancel and goes to the list after OK', async () => {
    const user = userEvent.setup();
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    const server = storedObjectServer({ 'DELETE /api/v1/objects/7': () => null });
    await openCard();

    await user.click(screen.getByRole('button', { name: 'Удалить объект' }));
    expect(confirm).toHaveBeenCalledWith('Удалить объект?');
    expect(server.requests()).not.toContain('DELETE /api/v1/objects/7');

    confirm.mockReturnValue(true);
    await user.click(screen.getByRole('button', { name: 'Удалить объект' }));
    await waitFor(() => expect(window.location.hash).toBe('#/objects'));
    expect(server.requests()).toContain('DELETE /api/v1/objects/7');
  });

  it('shows a refused delete and stays', async () => {
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    storedObjectServer({ 'DELETE /api/v1/objects/7': failWith('Объект в сделке') });
    await openCard();

    await fireEvent.click(screen.getByRole('button', { name: 'Удалить объект' }));
    await waitFor(() => expect(errorLine()).toBe('Объект в сделке'));
    expect(window.location.hash).toBe('#/objects/7');
  });
});

describe('PDF presentation', () => {
  const pdfButton = () => screen.getByTitle('Скачать презентацию объекта в PDF');

  it('saves with the chosen contact and the suggested name, reading "Готовим…" meanwhile', async () => {
    const user = userEvent.setup();
    const download = deferred<unknown>();
    const server = storedObjectServer(
      { 'GET /api/v1/objects/pdf-contact': () => ({}) },
      {
        'plugin:dialog|save': () => '/home/u/object-7.pdf',
        api_download: () => download.promise,
        'plugin:opener|open_path': () => null,
      },
    );
    await openCard();
    expect(pdfButton()).toHaveTextContent('📄 Скачать PDF');
    expect(screen.getByTitle('Чьи контакты в PDF')).toHaveDisplayValue('Мои контакты');

    await user.selectOptions(screen.getByTitle('Чьи контакты в PDF'), 'Контакты автора');
    await user.click(pdfButton());
    await waitFor(() => expect(pdfButton()).toHaveTextContent('Готовим…'));
    expect(pdfButton()).toBeDisabled();
    download.resolve(null);
    await waitFor(() => expect(pdfButton()).toHaveTextContent('📄 Скачать PDF'));

    expect(server.host.callsOf('plugin:dialog|save')[0]?.args).toMatchObject({
      options: { defaultPath: 'object-7.pdf' },
    });
    expect(server.host.callsOf('api_download')[0]?.args).toEqual({
      path: '/api/v1/objects/7/pdf?contact=creator',
      savePath: '/home/u/object-7.pdf',
    });
    expect(server.requests()).not.toContain('PUT /api/v1/objects/pdf-contact');
    expect(errorLine()).toBe('');
  });

  it('starts from the stored contact choice and prefixes a failed download', async () => {
    const user = userEvent.setup();
    storedObjectServer(
      { 'GET /api/v1/objects/pdf-contact': () => ({ contact: 'creator' }) },
      { 'plugin:dialog|save': () => '/tmp/o.pdf', api_download: failWith('Сервер не смог собрать PDF') },
    );
    await openCard();
    expect(screen.getByTitle('Чьи контакты в PDF')).toHaveDisplayValue('Контакты автора');

    await user.click(pdfButton());
    await waitFor(() => expect(errorLine()).toBe('Не удалось скачать PDF: Сервер не смог собрать PDF'));
    expect(pdfButton()).toBeEnabled();
  });

  it('does nothing more when the save dialog is cancelled', async () => {
    const user = userEvent.setup();
    const server = storedObjectServer({}, { 'plugin:dialog|save': () => null });
    await openCard();

    await user.click(pdfButton());
    await waitFor(() => expect(server.host.callsOf('plugin:dialog|save')).toHaveLength(1));
    expect(server.host.callsOf('api_download')).toHaveLength(0);
    expect(errorLine()).toBe('');
    expect(pdfButton()).toHaveTextContent('📄 Скачать PDF');
  });
});
