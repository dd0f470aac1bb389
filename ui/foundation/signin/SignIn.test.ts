import { render, screen } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred, installFakeHost, type FakeHost } from '../testing/fakeHost';
import SignIn from './SignIn.svelte';

let host: FakeHost;

beforeEach(() => {
  host = installFakeHost({ login: () => null });
});

function setup() {
  const ondone = vi.fn();
  render(SignIn, { ondone });
  return { ondone, user: userEvent.setup() };
}

const button = () => screen.getByRole('button', { name: /Войти|Вход/ });

describe('SignIn', () => {
  it('shows its form: logo, caption, labelled fields and the button', () => {
    setup();
    expect(screen.getByRole('img', { name: 'Velmar' })).toHaveAttribute('src', '/logo.svg');
    expect(screen.getByText('Десктоп-клиент CRM')).toHaveClass('muted');
    const email = screen.getByLabelText('Email');
    expect(email).toHaveAttribute('type', 'email');
    expect(email).toHaveAttribute('id', 'email');
    expect(email).toHaveAttribute('autocomplete', 'username');
    expect(email).toBeRequired();
    const password = screen.getByLabelText('Пароль');
    expect(password).toHaveAttribute('type', 'password');
    expect(password).toHaveAttribute('id', 'pwd');
    expect(password).toHaveAttribute('autocomplete', 'current-password');
    expect(password).toBeRequired();
    expect(button()).toHaveTextContent('Войти');
    expect(button()).toHaveClass('btn', 'primary');
    expect(document.querySelector('.error')).toBeNull();
  });

  it('sends the e-mail trimmed and the password as typed, then reports done', async () => {
    const { ondone, user } = setup();
    await user.type(screen.getByLabelText('Email'), '  agent@velmar.ru ');
    await user.type(screen.getByLabelText('Пароль'), ' secret ');
    await user.click(button());
    expect(host.callsOf('login').map((c) => c.args)).toEqual([{ email: 'agent@velmar.ru', password: ' secret ' }]);
    expect(ondone).toHaveBeenCalledOnce();
  });

  it('submits on Enter in a field', async () => {
    const { ondone, user } = setup();
    await user.type(screen.getByLabelText('Email'), 'agent@velmar.ru');
    await user.type(screen.getByLabelText('Пароль'), 'pw{Enter}');
    expect(host.callsOf('login')).toHaveLength(1);
    expect(ondone).toHaveBeenCalledOnce();
  });

  it.each([
    ['', 'pw'],
    ['agent@velmar.ru', ''],
    ['not-an-address', 'pw'],
  ])('sends nothing for e-mail %j and password %j', async (email, password) => {
    const { ondone, user } = setup();
    if (email) await user.type(screen.getByLabelText('Email'), email);
    if (password) await user.type(screen.getByLabelText('Пароль'), password);
    await user.click(button());
    expect(host.calls).toEqual([]);
    expect(ondone).not.toHaveBeenCalled();
  });

  it('is busy while signing in: disabled spinner button, no second request', async () => {
    const answer = deferred<null>();
    host.on('login', () => answer.promise);
    const { ondone, user } = setup();
    await user.type(screen.getByLabelText('Email'), 'agent@velmar.ru');
    await user.type(screen.getByLabelText('Пароль'), 'pw');
    await user.click(button());
    expect(button()).toBeDisabled();
    expect(button()).not.toHaveTextContent('Войти');
    expect(button().querySelector('.spinner')).toHaveStyle({ borderTopColor: '#fff' });
    await user.click(button());
    await user.type(screen.getByLabelText('Пароль'), '{Enter}');
    expect(host.callsOf('login')).toHaveLength(1);
    answer.resolve(null);
    await vi.waitFor(() => expect(ondone).toHaveBeenCalledOnce());
  });

  it('shows each failure in place of the last, keeps the fields, and clears it on the next try', async () => {
    const failures = ['Неверный email или пароль', 'Нет соединения с сервером'];
    host.on('login', () => {
      const next = failures.shift();
      if (next) throw new Error(next);
      return null;
    });
    const { ondone, user } = setup();
    await user.type(screen.getByLabelText('Email'), 'agent@velmar.ru');
    await user.type(screen.getByLabelText('Пароль'), 'wrong');
    await user.click(button());
    expect(document.querySelectorAll('.error')).toHaveLength(1);
    expect(document.querySelector('.error')).toHaveTextContent('Неверный email или пароль');
    expect(screen.getByLabelText('Email')).toHaveValue('agent@velmar.ru');
    expect(screen.getByLabelText('Пароль')).toHaveValue('wrong');
    expect(button()).toBeEnabled();

    await user.click(button());
    expect(document.querySelectorAll('.error')).toHaveLength(1);
    expect(document.querySelector('.error')).toHaveTextContent('Нет соединения с сервером');

    await user.click(button());
    expect(document.querySelector('.error')).toBeNull();
    expect(ondone).toHaveBeenCalledOnce();
  });
});
