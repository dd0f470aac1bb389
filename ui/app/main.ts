import { mount } from 'svelte';
import App from './App.svelte';
import { followDesktopContrast } from './contrast';
import '../foundation/theme/theme.css';

followDesktopContrast();
const container = document.getElementById('app');
if (container) mount(App, { target: container });
