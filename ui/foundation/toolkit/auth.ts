import { invoke } from './host';

export const auth = {
  /** True when the host holds a stored session. */
  status: async (): Promise<boolean> => (await invoke<unknown>('auth_status')) === true,
  login: async (email: string, password: string): Promise<void> => {
    await invoke('login', { email, password });
  },
  logout: async (): Promise<void> => {
    await invoke('logout');
  },
};
